/*
 * Edits rsyncd.conf so the daemon runs without chroot, then calls UPDTProtectRsyncdSecrets.
 * UpdateRsyncdConf returns 0 whatever either step does.
 */
#include <sys/stat.h>

#include <sdk/backup.h>
#include <sdk/conf.h>

#include "run/run.h"

namespace {

constexpr const char *kChrootLine = "use chroot = no";
constexpr const char *kLockFileKey = "lock file =";

// The daemon no longer chroots into the modules; the line goes after the lock file setting.
void AddNoChroot()
{
    char line[64] = "";
    const int found = SLIBFileGetLine(KIVO_RSYNCD_CONF_PATH, kChrootLine, line, sizeof(line), 0);
    // A negative result skips the edit. A result of 0 adds the line after the lock file line, and
    // any other result leaves the text alone but still resets the mode to 0644.
    if (found < 0) {
        return;
    }
    if (found == 0 && SLIBFileAddLine(KIVO_RSYNCD_CONF_PATH, kLockFileKey, kChrootLine, SLIB_LINE_AFTER) < 0) {
        SLIBLog(LOG_ERR,
                "%s %s(%d) : SLIBFileAddLine(szFile=[%s] szKey=[%s] szLine=[%s] flag=OP_FIND_PREFIX) fail",
                UPDT_SOURCE, "UpdateRsyncdConf", __LINE__, KIVO_RSYNCD_CONF_PATH, kLockFileKey, kChrootLine);
        return;
    }
    (void)chmod(KIVO_RSYNCD_CONF_PATH, 0644);
}

}  // namespace

extern "C" int UpdateRsyncdConf(void)
{
    AddNoChroot();
    UPDTProtectRsyncdSecrets();
    return 0;
}
