/*
 * Fills the stores of an open handle from the text files: group lines and the gid counter, then
 * domain groups, then descriptions. Last, it records the files' modification times as synced.
 */
#include <sdk/error.h>
#include <sdk/group.h>

#include "accounts_internal.h"
#include "group_internal.h"

extern "C" int KIVOGroupDBBuild(KIVOGROUPDB *db)
{
    return SLIB_NO_THROW(-1, [&] {
        if (db == nullptr || db->pGRPName == nullptr || db->pGRPGID == nullptr || db->pGRPDesc == nullptr) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        using namespace slib::accounts::group;
        if (build_group_lines(db) != 0 || build_current_gid(db) != 0)
            return -1;
        // A failed domain build is logged and reported, but it does not fail the build.
        if (GroupDBDomainBuild(db->pGRPName) != 0) {
            SLIB_LOG_AT(LOG_ERR, "GroupDBDomainBuild() failed! kivoerr=0x%04X", SLIBErrorGet());
            slib::accounts::report_domain_build_failure();
        }
        if (build_descriptions(db) != 0)
            return -1;
        return GroupDbConfSyncTimeSet(db, nullptr, nullptr);
    });
}
