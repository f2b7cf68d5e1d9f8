/*
 * Stores and reads ints under bookkeeping keys as 4 little-endian bytes. set_int encodes with
 * to_le and writes through KIVOBDbSet. get_int reads through KIVOBDbGet, checks the length and
 * decodes with from_le. get_int_into copies that int into a caller's buffer.
 */
#include <cstring>

#include "bdb_handle.h"

namespace slib::db {

namespace {

// Stored ints are little-endian whatever the host, so the files read the same everywhere.
void to_le(int value, unsigned char out[4])
{
    const auto v = static_cast<uint32_t>(value);
    // 0x01020304 is written as the bytes 04 03 02 01, and from_le turns them back into 0x01020304.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

int from_le(const unsigned char in[4])
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(in[i]) << (8 * i);
    return static_cast<int>(v);
}

} // namespace

int set_int(KIVOBDB *handle, const SpecialKey &key, int value)
{
    unsigned char bytes[4];
    to_le(value, bytes);
    return KIVOBDbSet(handle, key.bytes, key.length, bytes, sizeof bytes);
}

int get_int(KIVOBDB *handle, const SpecialKey &key, int *value)
{
    void *buf = nullptr;
    int len = 0;
    if (KIVOBDbGet(handle, key.bytes, key.length, &buf, &len) != 0)
        return -1;
    Malloced<unsigned char> bytes(static_cast<unsigned char *>(buf));
    // A record of any other size is logged and rejected as a read error rather than decoded.
    if (len != 4) {
        SLIB_LOG_AT(LOG_ERR, "value of [%.*s] is %d bytes, not 4.", key.length, key.bytes, len);
        SLIB_ERR(ERR_STORE_READ);
        return -1;
    }
    *value = from_le(bytes.get());
    return 0;
}

int get_int_into(KIVOBDB *handle, const SpecialKey &key, void **buf)
{
    if (!buf) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    int value = 0;
    if (get_int(handle, key, &value) != 0)
        return -1;
    // A non-NULL *buf is taken to hold at least 4 bytes. A NULL one gets a new zeroed 4-byte
    // block, which the caller then owns.
    int allocated = *buf ? static_cast<int>(sizeof value) : 0;
    if (KIVOCheckAndRealloc(buf, &allocated, sizeof value) != 0)
        return -1;
    memcpy(*buf, &value, sizeof value);
    return 0;
}

} // namespace slib::db
