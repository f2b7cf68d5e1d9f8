/*
 * Opens a new share store at the temporary path and renames it over the live one. It then marks
 * the old handle's store deprecated, closes that handle and hands back the new one. Returns 1 on
 * success; when the rename fails, *db is left as it was.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <sdk/error.h>

#include "accounts_internal.h"
#include "share_internal.h"

namespace slib::share {

int replace_store(KIVOSHAREDB **db)
{
    // A leftover (or planted) temporary store is never reused.
    unlink(KIVO_SHARE_DB_TMP_PATH);
    KIVOSHAREDB *fresh = nullptr;
    if (KIVOShareDBOpenFile(&fresh, KIVO_SHARE_DB_TMP_PATH) < 0) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    if (rename(KIVO_SHARE_DB_TMP_PATH, KIVO_SHARE_DB_PATH) != 0) {
        const int err = errno;
        KIVOShareDBClose(fresh);
        unlink(KIVO_SHARE_DB_TMP_PATH);
        return slib::accounts::store_rename_failed(err);
    }
    // The deprecated mark makes KIVOShareDBCheckAndRebuild reopen the file for any other handle to
    // the old store.
    if (*db != nullptr) {
        if ((*db)->pShareDB != nullptr)
            KIVOBDbDeprecatedSet((*db)->pShareDB, 1);
        KIVOShareDBClose(*db);
    }
    *db = fresh;
    return 1;
}

} // namespace slib::share
