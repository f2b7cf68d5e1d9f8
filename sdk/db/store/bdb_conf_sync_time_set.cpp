/*
 * Records a store's sync time, such as a text file's modification time.
 */
#include "bdb_handle.h"

extern "C" int KIVOBDbConfSyncTimeSet(KIVOBDB *handle, int time)
{
    return slib::db::set_int(handle, slib::db::sync_time_key, time);
}
