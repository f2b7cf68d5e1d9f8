/*
 * Keeps a share store handle in step with smb.conf. An incomplete store file is replaced. A store
 * marked deprecated is reopened from its file. Otherwise the store is replaced only when
 * smb.conf's modification time shows it is outdated. Returns 0 when the store is current, 1 after
 * a reopen or a successful replace, and -1 on error.
 */
#include <sys/stat.h>

#include <cerrno>

#include <sdk/error.h>
#include <sdk/share.h>

#include "accounts_internal.h"
#include "share_internal.h"

namespace {

// 1 when the store must be rebuilt from smb.conf, 0 when it is current, -1 on error.
int store_outdated(KIVOBDB *store)
{
    struct stat st {};
    if (stat(KIVO_SMB_CONF_PATH, &st) != 0)
        return slib::accounts::text_file_stat_failed(errno);
    return KIVOBDbIsNeedToRebuild(store, static_cast<int>(st.st_mtime));
}

} // namespace

extern "C" int KIVOShareDBCheckAndRebuild(KIVOSHAREDB **db)
{
    if (db == nullptr || *db == nullptr || (*db)->pShareDB == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!slib::accounts::store_file_incomplete(KIVO_SHARE_DB_PATH)) {
        // The deprecated flag is set by replace_store on the handle it supersedes.
        const int deprecated = KIVOBDbDeprecatedGet((*db)->pShareDB);
        if (deprecated < 0)
            return -1;
        if (deprecated != 0)
            return KIVOShareDBOpenFile(db, KIVO_SHARE_DB_PATH) < 0 ? -1 : 1;
        const int outdated = store_outdated((*db)->pShareDB);
        if (outdated <= 0)
            return outdated;
    }
    return slib::share::replace_store(db);
}
