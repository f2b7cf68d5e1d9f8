/*
 * Stamps the store with the current time, truncated to int seconds.
 */
#include <ctime>

#include "bdb_handle.h"

extern "C" int KIVOBDbDomainExpireTimeSet(KIVOBDB *handle)
{
    return slib::db::set_int(handle, slib::db::expire_time_key, static_cast<int>(time(nullptr)));
}
