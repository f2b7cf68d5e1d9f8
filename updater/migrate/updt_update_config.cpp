/*
 * Runs the configuration migration as an ordered table of steps. Each step is gated by a due flag
 * of the run state, or runs on every call when its flag is null. The bodies are small wrappers:
 * they remove old files and keys, save the /writeable configuration to the volume, convert FTP,
 * user, mail and network settings, and link the SqueezeCenter message files. Most of them log
 * their own failure. UPDTUpdateConfig folds all results into one 0 or -1, which the post-flash
 * steps turn into UPDT_ERR_CONFIG.
 */
#include <cerrno>
#include <cstring>

#include <sdk/conf.h>

#include "run/run.h"

namespace {

constexpr const char *kName = "UPDTUpdateConfig";

// Removes path; a failure is logged with "Failed to update [path]".
int RemoveUpdated(const char *path)
{
    if (UPDTRemoveFile(path) == 0) {
        return 0;
    }
    const int err = errno;
    UPDT_LOG_AT_AS(kName, LOG_ERR, "Failed to update [%s], errno=(%d)[%s]", path, err,
            strerror(err));
    return -1;
}

// Removes path; a failure is logged as "Failed to remove <shown>".
int RemoveNamed(const char *path, const char *shown)
{
    if (UPDTRemoveFile(path) == 0) {
        return 0;
    }
    const int err = errno;
    UPDT_LOG_AT_AS(kName, LOG_ERR, "Failed to remove %s, errno=(%d)[%s]", shown, err,
            strerror(err));
    return -1;
}

int RemoveRcAtalk() { return RemoveUpdated("/usr/kivo/etc/rc.atalk"); }
int RemovePapdConf() { return RemoveUpdated("/usr/kivo/etc/papd.conf"); }
int RemoveProfile() { return RemoveNamed("/etc/profile", "/etc/profile"); }
// The log names the rc.d directory rather than the script that failed to go.
int RemoveJumboFrame() { return RemoveNamed("/usr/kivo/etc/rc.d/S78JumboFrame.sh", "/usr/kivo/etc/rc.d"); }
int RemoveManutilConf() { return RemoveUpdated("/usr/kivo/etc/manutil.conf"); }

int SaveWriteableConfig() { return UPDTSaveWriteableConfig(UPDTState()->volume); }

// The result of the removal is dropped, so a failure is only logged and the step always succeeds.
int RemovePhpIni()
{
    RemoveNamed("/usr/kivo/etc/php.ini", "/usr/kivo/etc/php.ini");
    return 0;
}

// The step reports success whatever UPDTCleanCrontab does.
int CleanCrontab()
{
    UPDTCleanCrontab();
    return 0;
}

// Both links are tried whatever happens to the first. UPDTLinkSqueezeCenterFile returns nothing
// and only logs, so this step never fails.
int LinkSqueezeCenterMessages()
{
    UPDTLinkSqueezeCenterFile("/var/packages/SqueezeCenter/target/MySQL/errmsg.sys",
                              "/usr/kivo/mysql/share/mysql/english/errmsg.sys", "errmsg.sys");
    UPDTLinkSqueezeCenterFile("/var/packages/SqueezeCenter/target/MySQL/errmsg.txt",
                              "/usr/kivo/mysql/share/mysql/errmsg.txt", "errmsg.txt");
    return 0;
}

// Unlike the wrappers below it, this one passes a failure on as -1. With its UPDT_ERR_CONFIG
// entry, that fails the whole configuration update.
int AddFtpAccounts()
{
    if (AddFtpUserGroup() == 0) {
        return 0;
    }
    SLIBLog(LOG_ERR, "%s (%d) Failed to add ftp user/group.", UPDT_SOURCE, __LINE__);
    return -1;
}

// This wrapper and the next ones log a nonzero result from their body and still return 0, so they
// can never fail the update.
int RewriteHomes()
{
    if (RewriteUserHome() != 0)
        UPDT_LOG_SRC(LOG_ERR, "Rewrite /etc/passwd user home failed.");
    return 0;
}

int CreateUserSettings()
{
    if (CreateUserConf() != 0)
        UPDT_LOG_SRC(LOG_ERR, "Create /etc/kivouser failed.");
    return 0;
}

int CreateMailAccounts()
{
    if (CreatePostvaneUsers() != 0)
        UPDT_LOG_SRC(LOG_ERR, "Create postvane users failed.");
    return 0;
}

int ConvertWriteOnlyShares()
{
    if (ConvertFTPWriteOnly() != 0)
        SLIBLog(LOG_ERR, "%s (%d) Failed to convert FTP write only flag", UPDT_SOURCE, __LINE__);
    return 0;
}

int ConvertFtpBlockList()
{
    if (AutoBlockConvertFTPBlockIP() != 0)
        UPDT_LOG_AT(LOG_ERR, "AutoBlockConvertFTPBlockIP() failed!!");
    return 0;
}

int RemoveEventTestKey()
{
    // Any result below 1 is logged together with the SDK error code; the step still returns 0.
    if (SLIBFileRemoveKey(SLIB_KIVOINFO_PATH, "eventtest") < 1) {
        UPDT_LOG_AT(LOG_ERR, "Fail to remove key [eventtest] from %s, kivoerr=[0x%04X]", SLIB_KIVOINFO_PATH,
                    SLIBErrorGet());
    }
    return 0;
}

// In this order; a failure of a step with exitCode != 0 fails the whole
// configuration update, but every later step still runs.
constexpr UpdtStep kConfigSteps[] = {
    {"remove rc.atalk", &UPDT_DUE_FLAGS::rmRcAtalk, RemoveRcAtalk, UPDT_ERR_CONFIG},
    {"remove papd.conf", &UPDT_DUE_FLAGS::rmPapdConf, RemovePapdConf, UPDT_ERR_CONFIG},
    {"AddFtpUserGroup", &UPDT_DUE_FLAGS::ftpUserGroup, AddFtpAccounts, UPDT_ERR_CONFIG},
    {"remove /etc/profile", &UPDT_DUE_FLAGS::rmProfile, RemoveProfile, UPDT_ERR_CONFIG},
    {"remove S78JumboFrame.sh", &UPDT_DUE_FLAGS::rmJumboFrame, RemoveJumboFrame, UPDT_ERR_CONFIG},
    {"remove manutil.conf", nullptr, RemoveManutilConf, UPDT_ERR_CONFIG},
    {"save /writeable configuration", &UPDT_DUE_FLAGS::savedConfig, SaveWriteableConfig, UPDT_ERR_CONFIG},
    {"remove php.ini", nullptr, RemovePhpIni, UPDT_OK},
    {"crontab clean-ups", nullptr, CleanCrontab, UPDT_OK},
    {"MTUValue rewrite", &UPDT_DUE_FLAGS::mtuValueRewrite, UPDTRewriteMtuValue, UPDT_OK},
    {"MTUValue to eth0_mtu", &UPDT_DUE_FLAGS::mtuValueToEth0, UPDTMoveMtuValueToEth0, UPDT_OK},
    {"RewriteUserHome", &UPDT_DUE_FLAGS::userHome, RewriteHomes, UPDT_OK},
    {"CreateUserConf", &UPDT_DUE_FLAGS::userConf, CreateUserSettings, UPDT_OK},
    {"CreatePostvaneUsers", &UPDT_DUE_FLAGS::mailAccounts, CreateMailAccounts, UPDT_OK},
    {"bond0_mtu from eth0_mtu", &UPDT_DUE_FLAGS::bond0Mtu, UPDTCopyEth0MtuToBond0, UPDT_OK},
    {"ConvertFTPWriteOnly", &UPDT_DUE_FLAGS::ftpWriteOnly, ConvertWriteOnlyShares, UPDT_OK},
    {"remove adaptive load balancing", &UPDT_DUE_FLAGS::removeAlb, UPDTRemoveAdaptiveLoadBalancing, UPDT_OK},
    {"AutoBlockConvertFTPBlockIP", &UPDT_DUE_FLAGS::ftpBlockToAutoBlock, ConvertFtpBlockList, UPDT_OK},
    {"SqueezeCenter message files", &UPDT_DUE_FLAGS::squeezeCenter, LinkSqueezeCenterMessages, UPDT_OK},
    {"remove eventtest", &UPDT_DUE_FLAGS::removeEventTest, RemoveEventTestKey, UPDT_OK},
};

}  // namespace

extern "C" int UPDTUpdateConfig(void)
{
    int result = 0;
    for (const UpdtStep &step : kConfigSteps) {
        // A step that is not due never runs. A failing step whose exitCode is UPDT_OK leaves
        // result alone. For example, a due "remove rc.atalk" whose unlink fails with EACCES sets
        // result to -1, yet "remove papd.conf" and all later steps still run.
        if (UPDTStepDue(step) && UPDTStepRun(step) < 0 && step.exitCode != UPDT_OK) {
            result = -1;
        }
    }
    return result;
}
