/*
 * Writes the counter in the layout current_gid_get reads: 1050 becomes bytes 1A 04 00 00. A failed
 * store write sets ERR_STORE_WRITE.
 */
#include <cstdint>

#include <sdk/error.h>

#include "group_internal.h"

namespace slib::accounts::group {

int current_gid_set(KIVOBDB *id_store, int gid)
{
    unsigned char bytes[4];
    const auto value = static_cast<uint32_t>(gid);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    if (KIVOBDbSet(id_store, kCurrentGidKey, kCurrentGidKeyLength, bytes, sizeof bytes) != 0) {
        SLIB_ERR(ERR_STORE_WRITE);
        return -1;
    }
    return 0;
}

} // namespace slib::accounts::group
