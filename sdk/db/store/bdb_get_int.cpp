/*
 * Reads an int stored under a bookkeeping key as exactly 4 little-endian bytes.
 */
#include "bdb_handle.h"

namespace slib::db {

int get_int(KIVOBDB *handle, const SpecialKey &key, int *value)
{
    void *buf = nullptr;
    int len = 0;
    if (KIVOBDbGet(handle, key.bytes, key.length, &buf, &len) != 0)
        return -1;
    // Owns the fetched block, so it is freed whether or not the length check passes.
    Malloced<unsigned char> bytes(static_cast<unsigned char *>(buf));
    if (len != 4) {
        SLIB_LOG_AT(LOG_ERR, "value of [%.*s] is %d bytes, not 4.", key.length, key.bytes, len);
        SLIB_ERR(ERR_STORE_READ);
        return -1;
    }
    *value = from_le(bytes.get());
    return 0;
}

} // namespace slib::db
