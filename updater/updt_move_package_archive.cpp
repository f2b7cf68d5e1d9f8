#include <unistd.h>

#include <new>
#include <string>

#include "flash_internal.h"
#include "updater.h"

// The volume path comes from the command line: mv gets it as a plain argument.
extern "C" void UPDTMovePackageArchive(const char *caller)
{
    try {
        const std::string archive = flash::work_path(UPDT_HDA1_FILE);
        if (access(archive.c_str(), F_OK) != 0) {
            return;
        }
        const std::string target = std::string(gszVolume) + "/" + UPDT_HDA1_TARGET;
        const char *const argv[] = {"/bin/mv", "-f", archive.c_str(), target.c_str(), nullptr};
        if (UPDTExecuteArgv(argv) != 0) {
            FLASH_LOG_FN(caller, "mv %s to %s/%s fail.", UPDT_HDA1_FILE, gszVolume, UPDT_HDA1_TARGET);
        }
    } catch (const std::bad_alloc &) {
        // Like a failed move: logged, and the run ends as it would have.
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        FLASH_LOG_FN(caller, "mv %s to %s/%s fail.", UPDT_HDA1_FILE, gszVolume, UPDT_HDA1_TARGET);
    }
}
