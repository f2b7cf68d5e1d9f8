/*
 * Removes every secrets-file line of a valid rsync account. Passing the name as both old and new
 * name, with no new line, makes the rewrite drop the matching lines and add none.
 */
#include <sys/stat.h>

#include <cerrno>

#include "backup_internal.h"

extern "C" int NetBackupDelSecret(const char *name)
{
    if (!slib::backup::rsync_name_valid(name)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    // A failed stat, including an absent file, is an error here, because deleting needs an
    // existing secrets file.
    if (stat(KIVO_RSYNCD_SECRETS_PATH, &st) != 0) {
        SLIBLog(LOG_ERR, "%s %s(%d): stat(%s) failed! error_code[%d]=[%m]\n", SLIB_SOURCE, "NetBackupDelSecret",
                __LINE__, KIVO_RSYNCD_SECRETS_PATH, errno);
        SLIB_ERR(ERR_STAT_FAILED);
        return -1;
    }
    // Every line of the account goes, so that no older secret still lets it in.
    if (SLIB_NO_THROW(-1, [&] { return slib::backup::rewrite_secrets(name, name, nullptr); }) != 0) {
        SLIBLog(LOG_ERR, "%s %s(%d): SLIBFileSetLine(szFile=[%s], szKey=[%s:]) failed (Delete Failed)", SLIB_SOURCE,
                "NetBackupDelSecret", __LINE__, KIVO_RSYNCD_SECRETS_PATH, name);
        return -1;
    }
    return 0;
}
