/*
 * Reads the domain stamp written by KIVOBDbDomainExpireTimeSet into the caller's buffer.
 */
#include "bdb_handle.h"

extern "C" int KIVOBDbDomainExpireTimeGet(KIVOBDB *handle, void **buf)
{
    return slib::db::get_int_into(handle, slib::db::expire_time_key, buf);
}
