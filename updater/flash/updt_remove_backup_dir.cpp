#include <string>

#include <sdk/internal/toolkit.h>

#include "flash/flash.h"
#include "run/run.h"

extern "C" void UPDTRemoveBackupDir(void)
{
    SLIB_NO_THROW(-1, [] {
        // Until the flash is consistent again the copies are what the next run restores from.
        if (flash::record_present()) {
            SLIB_LOG_AS("UPDTRemoveBackupDir", LOG_ERR, "%s found, keep %s", UPDT_FLASH_RECORD, UPDT_BACKUP_DIR);
            return 0;
        }
        const std::string backup = flash::work_path(UPDT_BACKUP_DIR);
        SLIBLog(LOG_ERR, "szCmd=[/bin/rm -rf %s]", backup.c_str());
        const char *const argv[] = {"/bin/rm", "-rf", backup.c_str(), nullptr};
        return UPDTExecuteArgv(argv);
    });
}
