/*
 * Returns 1 when the stored sync time differs from time, 0 when they are equal, and -1 when the
 * stored time cannot be read.
 */
#include "bdb_handle.h"

extern "C" int KIVOBDbIsNeedToRebuild(KIVOBDB *handle, int time)
{
    int stored = 0;
    if (slib::db::get_int(handle, slib::db::sync_time_key, &stored) != 0)
        return -1;
    return stored != time ? 1 : 0;
}
