/*
 * Keeps the id store's "#CURRENT_GID" counter record, read and written as four bytes. It also
 * finds the gid held by the store's last key, through a cursor set to the last record.
 */
#include <cstdint>
#include <cstdlib>

#include <sdk/error.h>

#include "group_internal.h"

namespace slib::accounts::group {

namespace {

constexpr const char kCurrentGid[] = "#CURRENT_GID";
// The key's length without its terminating null.
constexpr int kCurrentGidLength = 12;

} // namespace

// Stored as 4 little-endian bytes, as every int of the stores.
int current_gid_get(KIVOBDB *id_store, int &gid)
{
    void *buf = nullptr;
    int len = 0;
    const int rc = KIVOBDbGet(id_store, kCurrentGid, kCurrentGidLength, &buf, &len);
    // Owned before rc is checked, so the buffer is freed on each path.
    Malloced<unsigned char> bytes(static_cast<unsigned char *>(buf));
    if (rc != 0)
        return -1;
    if (len != 4) {
        SLIB_ERR(ERR_STORE_READ);
        return -1;
    }
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes.get()[i]) << (8 * i);
    gid = static_cast<int>(value);
    return 0;
}

int current_gid_set(KIVOBDB *id_store, int gid)
{
    unsigned char bytes[4];
    const auto value = static_cast<uint32_t>(gid);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    if (KIVOBDbSet(id_store, kCurrentGid, kCurrentGidLength, bytes, sizeof bytes) != 0) {
        SLIB_ERR(ERR_STORE_WRITE);
        return -1;
    }
    return 0;
}

int largest_gid(KIVOBDB *id_store, int &gid, int code)
{
    void *key = nullptr;
    int key_len = 0;
    void *value = nullptr;
    int value_len = 0;
    if (KIVOBDbCursorSetType(id_store, KIVO_BDB_CURSOR_LAST) != 0) {
        SLIB_ERR(code);
        return -1;
    }
    const int rc = KIVOBDbCursorGet(id_store, 1, &key, &key_len, &value, &value_len);
    Malloced<char> owned_key(static_cast<char *>(key));
    Malloced<char> owned_value(static_cast<char *>(value));
    // Stepping mode is set back whether or not the read succeeded.
    KIVOBDbCursorSetType(id_store, KIVO_BDB_CURSOR_NEXT);
    if (rc != 0) {
        // An empty store gives gid 0 and success.
        if (SLIBErrorGet() == ERR_END_OF_DATA) {
            gid = 0;
            return 0;
        }
        SLIB_ERR(code);
        return -1;
    }
    // A last key that is not a number fails with the caller's error code, as does any other cursor
    // failure.
    if (!parse_number(key_text(owned_key.get(), key_len), gid)) {
        SLIB_ERR(code);
        return -1;
    }
    return 0;
}

} // namespace slib::accounts::group
