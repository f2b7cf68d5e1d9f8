/*
 * Writes an int as 4 little-endian bytes under a bookkeeping key.
 */
#include "bdb_handle.h"

namespace slib::db {

int set_int(KIVOBDB *handle, const SpecialKey &key, int value)
{
    unsigned char bytes[4];
    to_le(value, bytes);
    return KIVOBDbSet(handle, key.bytes, key.length, bytes, sizeof bytes);
}

} // namespace slib::db
