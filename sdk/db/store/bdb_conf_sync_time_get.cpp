/*
 * Reads a store's sync time into the caller's buffer, allocating it when NULL.
 */
#include "bdb_handle.h"

extern "C" int KIVOBDbConfSyncTimeGet(KIVOBDB *handle, void **buf)
{
    return slib::db::get_int_into(handle, slib::db::sync_time_key, buf);
}
