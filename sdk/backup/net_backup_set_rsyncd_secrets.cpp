#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "backup_internal.h"

namespace slib::backup {

namespace {

constexpr const char *kName = "NetBackupSetRsyncdSecrets";

} // namespace

int NetBackupSetRsyncdSecrets(const char *old_name, const char *new_name, const char *secret)
{
    if (new_name == nullptr || secret == nullptr) {
        SLIBLog(LOG_ERR, "%s %s(%d) : bad argument", SLIB_SOURCE, kName, __LINE__);
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    if (stat(KIVO_RSYNCD_SECRETS_PATH, &st) != 0 && errno != ENOENT) {
        SLIBLog(LOG_ERR, "%s %s(%d): stat(%s) failed! error_code[%d]=[%m]", SLIB_SOURCE, kName, __LINE__,
                KIVO_RSYNCD_SECRETS_PATH, errno);
        SLIB_ERR(ERR_STAT_FAILED);
        return -1;
    }
    // An added account whose name has a line already gets its new secret there, so that no
    // older line keeps the old secret valid.
    const std::string line = std::string(new_name) + ":" + secret;
    if (rewrite_secrets(old_name != nullptr ? old_name : "", new_name, line.c_str()) != 0) {
        if (old_name != nullptr)
            SLIBLog(LOG_ERR, "%s %s(%d):can not set %s's password", SLIB_SOURCE, kName, __LINE__, new_name);
        else
            SLIBLog(LOG_ERR, "%s %s(%d):can not add %s's password", SLIB_SOURCE, kName, __LINE__, new_name);
        return -1;
    }
    return 0;
}

} // namespace slib::backup
