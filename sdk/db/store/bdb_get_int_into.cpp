/*
 * Copies a bookkeeping int into a caller's buffer.
 */
#include <cstring>

#include "bdb_handle.h"

namespace slib::db {

int get_int_into(KIVOBDB *handle, const SpecialKey &key, void **buf)
{
    if (!buf) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    int value = 0;
    if (get_int(handle, key, &value) != 0)
        return -1;
    // A non-NULL *buf must already hold 4 bytes; a NULL one gets a new zeroed block.
    int allocated = *buf ? static_cast<int>(sizeof value) : 0;
    if (KIVOCheckAndRealloc(buf, &allocated, sizeof value) != 0)
        return -1;
    memcpy(*buf, &value, sizeof value);
    return 0;
}

} // namespace slib::db
