/*
 * Stores one parsed smb.conf section. A reserved section is stored as its list of lines; a share
 * section is built from its key-value pairs and stored as a new share. The list databases come
 * from the caller, so a build can reuse them across its sections.
 */
#include <cstdlib>

#include <sdk/error.h>
#include <sdk/share.h>

#include "share_internal.h"

int slib::share::set_one(KIVOSHAREDB *db, const SLIBSTRLIST *list, const SLIBSTRHASH *pairs, const char *name,
                         int type, ListDatabases &databases)
{
    // Type 1 is a reserved section and needs the list; type 0 is a share and needs the pairs. Any
    // other type passes this check and is refused at the end.
    if (db == nullptr || name == nullptr || (type == 1 && list == nullptr) || (type == 0 && pairs == nullptr)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (type == 1) {
        // An empty section is refused rather than stored.
        if (list->count == 0) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        if (KIVOListDBSet(db->pShareDB, name, list) != 0) {
            SLIB_LOG_AT(LOG_ERR, "KIVOListDBSet [%s] failed. kivoerr=0x%04X", name, SLIBErrorGet());
            return -1;
        }
        return 0;
    }
    if (type == 0) {
        if (pairs->used == 0) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        KIVOSHARE *share = share_from_conf(name, pairs, databases);
        if (share == nullptr) {
            SLIB_LOG_AT(LOG_ERR, "ShareAllocFromConf [%s] failed. kivoerr=0x%04X", name, SLIBErrorGet());
            return -1;
        }
        // With no old name the share is stored as new, so a share with the same upper-case key
        // already stored makes this fail with ERR_SHARE_EXISTS.
        const int rc = KIVOShareDBSet(db, nullptr, share);
        // The built share is freed before the result is looked at, so it is released on both
        // outcomes.
        std::free(share);
        if (rc != 0)
            SLIB_LOG_AT(LOG_ERR, "KIVOShareDBSet failed. kivoerr=0x%04X", SLIBErrorGet());
        return rc;
    }
    SLIB_LOG_AT(LOG_ERR, "section type is unexpected! iSecType=%d", type);
    SLIB_ERR(ERR_SHARE_SECTION_TYPE);
    return -1;
}

extern "C" int ShareDBSetOne(KIVOSHAREDB *db, const SLIBSTRLIST *list, const SLIBSTRHASH *pairs, const char *name,
                             int type)
{
    // Each call gets its own list databases, which go away when it returns.
    slib::share::ListDatabases databases;
    return slib::share::set_one(db, list, pairs, name, type, databases);
}
