#include <unistd.h>

#include <string>

#include <sdk/internal/toolkit.h>

#include "flash/flash.h"
#include "run/run.h"

namespace {

void LogFailedMove(const char *caller)
{
    SLIB_LOG_AS(caller, LOG_ERR, "mv %s to %s/%s fail.", UPDT_HDA1_FILE, UPDTState()->volume, UPDT_HDA1_TARGET);
}

}  // namespace

// The volume path comes from the command line: mv gets it as a plain argument.
extern "C" void UPDTMovePackageArchive(const char *caller)
{
    // Running out of memory is logged like a failed move, and the run ends as it would have.
    const int moved = SLIB_NO_THROW(-1, [&] {
        const std::string archive = flash::work_path(UPDT_HDA1_FILE);
        if (access(archive.c_str(), F_OK) != 0) {
            return 0;
        }
        const std::string target = std::string(UPDTState()->volume) + "/" + UPDT_HDA1_TARGET;
        const char *const argv[] = {"/bin/mv", "-f", archive.c_str(), target.c_str(), nullptr};
        return UPDTExecuteArgv(argv);
    });
    if (moved != 0) {
        LogFailedMove(caller);
    }
}
