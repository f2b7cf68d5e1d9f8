// The store handle and the helpers the store's functions share.
#pragma once

#include <db_185.h>

#include <cstdint>

#include <sdk/db.h>
#include <sdk/internal/toolkit.h>

struct KIVOBDB {
    DB *db;
    int cursor_type;
};

// Bookkeeping keys: exact bytes and lengths, as other programs read them.
namespace slib::db {

struct SpecialKey {
    const char *bytes;
    int length;
};

inline constexpr SpecialKey sync_time_key{"#KIVO@SYNC@TIME", 15};
inline constexpr SpecialKey deprecated_key{"#KIVO@DEPRECATED", 17}; // NUL included
inline constexpr SpecialKey expire_time_key{"#KIVO@EXPIRE@TIME", 17};

// The library code for a failed Berkeley DB call's errno; 0 when it has none.
struct ErrnoCodes {
    int otherwise;
    bool no_space = false;
    bool read_only = false;
};
SLIB_HIDDEN int store_error_code(int err, const ErrnoCodes &codes);

// Stored ints are little-endian whatever the host, so the files read the same everywhere.
inline void to_le(int value, unsigned char out[4])
{
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline int from_le(const unsigned char in[4])
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(in[i]) << (8 * i);
    return static_cast<int>(v);
}

// Stores value as 4 little-endian bytes under key.
SLIB_HIDDEN int set_int(KIVOBDB *handle, const SpecialKey &key, int value);
// Reads the int under key; a value that is not 4 bytes is a read error (0xB200).
SLIB_HIDDEN int get_int(KIVOBDB *handle, const SpecialKey &key, int *value);
// get_int into a caller's buffer (allocated when NULL).
SLIB_HIDDEN int get_int_into(KIVOBDB *handle, const SpecialKey &key, void **buf);

} // namespace slib::db

int KIVOBDbDbtSet(DBT *dbt, const void *data, int length);
int KIVOBDbDbtCopyOut(const DBT *dbt, void **buf, int *buf_len);
