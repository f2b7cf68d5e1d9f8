/*
 * Changes an rsync daemon account and its password. It checks the arguments for the operation,
 * stops the daemon through its script, rewrites the auth users line, makes sure the config names
 * the secrets file, updates the secrets file, and then restarts the daemon. "admin" is handled as
 * "root" in both files. The steps run in that order, and the first failure skips the rest. The
 * update's result is returned whatever happens when the daemon is stopped and started.
 */
#include <unistd.h>

#include <string>

#include <sdk/conf.h>
#include <sdk/proc.h>

#include "backup_internal.h"

using namespace slib::backup;

namespace {

constexpr const char *kName = "KIVONetBackupSetServerPasswd";
constexpr const char *kSecretsLine = "secrets file = /etc/rsyncd.secrets";
constexpr int kSecretsLineSize = 256;
// Time the stopped daemon gets to let go of its port.
constexpr unsigned kRestartPause = 2;

// ADD needs a valid new name and secret, CHANGE needs both names and a secret, and DELETE needs
// only the old name. Any other operation is refused before the daemon is touched.
bool arguments_valid(const char *old_name, const char *new_name, const char *secret, int operation)
{
    switch (operation) {
    case KIVO_RSYNC_ACCOUNT_ADD:
        return rsync_name_valid(new_name) && rsync_secret_valid(secret);
    case KIVO_RSYNC_ACCOUNT_CHANGE:
        return rsync_name_valid(old_name) && rsync_name_valid(new_name) && rsync_secret_valid(secret);
    case KIVO_RSYNC_ACCOUNT_DELETE:
        return rsync_name_valid(old_name);
    default:
        return false;
    }
}

// Appends the secrets-file line to the daemon config when the config has no such line, so the
// daemon reads the secrets file. A read error stops the change.
int ensure_secrets_line()
{
    char line[kSecretsLineSize] = {};
    const int found = SLIBFileGetLine(KIVO_RSYNCD_CONF_PATH, kSecretsLine, line, sizeof(line), 0);
    if (found < 0) {
        SLIBLog(LOG_ERR, "%s %s(%d): SLIBFileGetLine(szFile=[%s], szKey=[%s]) failed", SLIB_SOURCE, kName, __LINE__,
                KIVO_RSYNCD_CONF_PATH, kSecretsLine);
        return -1;
    }
    if (found == 0 && SLIBFileAddLine(KIVO_RSYNCD_CONF_PATH, nullptr, kSecretsLine, SLIB_LINE_AFTER) < 1) {
        SLIBLog(LOG_ERR, "%s %s(%d): SLIBFileAddLine(szFile=[%s], szLine=[%s]) failed", SLIB_SOURCE, kName, __LINE__,
                KIVO_RSYNCD_CONF_PATH, kSecretsLine);
        return -1;
    }
    return 0;
}

int update_account(const char *old_name, const char *new_name, const char *secret, int operation)
{
    if (NetBackupSetAuthUser(old_name, new_name, operation) != 0 || ensure_secrets_line() != 0)
        return -1;
    if (operation == KIVO_RSYNC_ACCOUNT_DELETE)
        return NetBackupDelSecret(old_name);
    return NetBackupSetRsyncdSecrets(old_name, new_name, secret);
}

int set_server_passwd(const char *old_arg, const char *new_arg, const char *secret, int operation)
{
    // A NULL argument is passed on as NULL, not as an empty name, so the auth user update sees
    // that there is no old or new name.
    const std::string old_name = old_arg != nullptr ? rsync_account(old_arg) : std::string();
    const std::string new_name = new_arg != nullptr ? rsync_account(new_arg) : std::string();
    // A failed stop is only logged, and the files are changed anyway.
    if (SLIBProcExec(KIVO_RSYNCD_SCRIPT, "stop", nullptr, nullptr, nullptr) != 0)
        SLIBLog(LOG_ERR, "%s %s(%d): failed to stop S84rsyncd.sh.", SLIB_SOURCE, kName, __LINE__);
    const int result = update_account(old_arg != nullptr ? old_name.c_str() : nullptr,
                                      new_arg != nullptr ? new_name.c_str() : nullptr, secret, operation);
    // The daemon comes back even when the change failed: the files are then as they were.
    sleep(kRestartPause);
    if (SLIBProcExec(KIVO_RSYNCD_SCRIPT, "start", nullptr, nullptr, nullptr) != 0)
        SLIBLog(LOG_ERR, "%s:%d(%s): failed to start S84rsyncd.sh.", SLIB_SOURCE, __LINE__, kName);
    return result;
}

} // namespace

extern "C" int KIVONetBackupSetServerPasswd(const char *old_name, const char *new_name, const char *secret,
                                            int operation)
{
    if (!arguments_valid(old_name, new_name, secret, operation)) {
        SLIBLog(LOG_ERR, "%s %s(%d) : bad parameters", SLIB_SOURCE, kName, __LINE__);
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] { return set_server_passwd(old_name, new_name, secret, operation); });
}
