/*
 * Returns 1 when the domain store was never stamped or its stamp is older than
 * KIVO_BDB_DOMAIN_EXPIRE_SECONDS, otherwise 0.
 */
#include <ctime>

#include "bdb_handle.h"

extern "C" int KIVOBDbDomainIsNeedToRebuild(KIVOBDB *handle)
{
    int built = 0;
    if (slib::db::get_int(handle, slib::db::expire_time_key, &built) != 0)
        return SLIBErrorGet() == ERR_NOT_FOUND ? 1 : 0;
    const long long age = static_cast<long long>(time(nullptr)) - built;
    return age > KIVO_BDB_DOMAIN_EXPIRE_SECONDS ? 1 : 0;
}
