/*
 * Runs, in table order, the steps that must come before the flash write, each only when its due
 * flag in the run state is set. A failing step whose exitCode is UPDT_OK is passed over, and the
 * loop goes on. The code-page step rewrites two code-page keys and drops codepage_apple whatever
 * those calls return.
 */
#include <sdk/conf.h>

#include "run/run.h"

namespace {

int RecoverFisDirectory()
{
    return RecoverFISDirTable_X7K2Plus_V284();
}

int UpdateCodePages()
{
    UpdateCodePage("codepage");
    UpdateCodePage("codepage_mediaservice");
    // The Apple file service now follows the first code page.
    SLIBFileRemoveKey(SLIB_KIVOINFO_PATH, "codepage_apple");
    return 0;
}

// Before any partition is touched; the first two end the run when they fail.
constexpr UpdtStep kPreFlashSteps[] = {
    {"RecoverFISDirTable_X7K2Plus_V284", &UPDT_DUE_FLAGS::fisRecovery, RecoverFisDirectory, UPDT_ERR_PATCH},
    {"UpdateFTPPassivePortRange", &UPDT_DUE_FLAGS::ftpPassivePortRange, UpdateFTPPassivePortRange, UPDT_ERR_FTP_PORTS},
    {"UpdateRsyncdConf", &UPDT_DUE_FLAGS::rsyncdConf, UpdateRsyncdConf, UPDT_OK},
    {"CheckAndUpdateRsyncdSecrets", &UPDT_DUE_FLAGS::rsyncdSecrets, CheckAndUpdateRsyncdSecrets, UPDT_OK},
    {"CheckAndUpdateSmmspGroup", &UPDT_DUE_FLAGS::smmspGroup, CheckAndUpdateSmmspGroup, UPDT_OK},
    {"ConvertUSBBackup", &UPDT_DUE_FLAGS::usbBackup, ConvertUSBBackup, UPDT_OK},
    {"ConvertNetBackupSets", &UPDT_DUE_FLAGS::netBackup, ConvertNetBackupSets, UPDT_OK},
    {"UpdateCodePage", &UPDT_DUE_FLAGS::codePages, UpdateCodePages, UPDT_OK},
};

}  // namespace

extern "C" int UPDTRunPreFlashSteps(void)
{
    for (const UpdtStep &step : kPreFlashSteps) {
        if (!UPDTStepDue(step)) {
            continue;
        }
        // A step fails when its body returns a negative value. For example, a due FTP port step
        // returning -1 returns UPDT_ERR_FTP_PORTS (21), and no later step runs.
        if (UPDTStepRun(step) < 0 && step.exitCode != UPDT_OK) {
            return step.exitCode;
        }
    }
    return UPDT_OK;
}
