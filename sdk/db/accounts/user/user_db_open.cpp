#include <sdk/error.h>
#include <sdk/user.h>

#include "accounts_internal.h"
#include "user_internal.h"

namespace {

using namespace slib::accounts::user;

// A store missing or cut short is rebuilt whole, never filled in beside the others.
bool some_store_incomplete()
{
    for (int i = 0; i < kStoreCount; ++i) {
        if (slib::accounts::store_file_incomplete(store_path(KIVO_USER_DB_BASE, i)))
            return true;
    }
    return false;
}

} // namespace

extern "C" KIVOUSERDB *KIVOUserDBOpen(void)
{
    install_event_lookup();
    if (some_store_incomplete() && KIVOUserDBRebuild() != 0)
        return nullptr;
    KIVOUSERDB *db = nullptr;
    int rc = KIVOUserDBOpenFile(&db, KIVO_USER_DB_BASE);
    if (rc < 0) {
        // A damaged store, or one that is a link or someone else's file: replace it.
        SLIB_LOG_AT(LOG_ERR, "KIVOUserDBOpenFile [%s] failed, so rebuild db. kivoerr=0x%04X", KIVO_USER_DB_BASE,
                    SLIBErrorGet());
        if (KIVOUserDBRebuild() != 0)
            return nullptr;
        rc = KIVOUserDBOpenFile(&db, KIVO_USER_DB_BASE);
    }
    if (rc == 0 && KIVOUserDBCheckAndRebuild(&db) < 0)
        rc = -1;
    if (rc < 0) {
        KIVOUserDBClose(db);
        return nullptr;
    }
    return db;
}
