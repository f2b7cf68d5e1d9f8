/*
 * Reads the current-gid counter from the id store. The returned buffer is freed on every path, and
 * a value of any length other than 4 fails with ERR_STORE_READ.
 */
#include <cstdint>

#include <sdk/error.h>

#include "group_internal.h"

namespace slib::accounts::group {

// Stored as 4 little-endian bytes, as every int of the stores.
int current_gid_get(KIVOBDB *id_store, int &gid)
{
    void *buf = nullptr;
    int len = 0;
    const int rc = KIVOBDbGet(id_store, kCurrentGidKey, kCurrentGidKeyLength, &buf, &len);
    Malloced<unsigned char> bytes(static_cast<unsigned char *>(buf));
    if (rc != 0)
        return -1;
    if (len != 4) {
        SLIB_ERR(ERR_STORE_READ);
        return -1;
    }
    uint32_t value = 0;
    // Bytes 1A 04 00 00 give 0x041A = 1050.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes.get()[i]) << (8 * i);
    gid = static_cast<int>(value);
    return 0;
}

} // namespace slib::accounts::group
