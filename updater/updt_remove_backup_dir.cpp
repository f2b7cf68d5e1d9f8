/*
 * Deletes the update's backup directory under the work path by running rm -rf directly, with no
 * shell, after logging the command.
 */
#include <new>
#include <string>

#include "flash_internal.h"
#include "updater.h"

extern "C" void UPDTRemoveBackupDir(void)
{
    try {
        const std::string backup = flash::work_path(UPDT_BACKUP_DIR);
        SLIBLog(LOG_ERR, "szCmd=[/bin/rm -rf %s]", backup.c_str());
        const char *const argv[] = {"/bin/rm", "-rf", backup.c_str(), nullptr};
        (void)UPDTExecuteArgv(argv);
    } catch (const std::bad_alloc &) {
        // Building the path strings can throw; out of memory is recorded instead of leaving the
        // extern C function.
        SLIB_ERR(ERR_OUT_OF_MEMORY);
    }
}
