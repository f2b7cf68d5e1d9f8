#include <unistd.h>

#include <cerrno>

#include "run/run.h"

extern "C" void UPDTLinkSqueezeCenterFile(const char *packageFile, const char *systemFile, const char *label)
{
    if (packageFile == nullptr || systemFile == nullptr || label == nullptr) {
        return;
    }
    char target[2048];
    // Only a file that exists and is not yet a link is replaced.
    if (readlink(packageFile, target, sizeof(target)) >= 0 || errno != EINVAL) {
        return;
    }
    if (unlink(packageFile) != 0) {
        UPDT_LOG_SRC(LOG_ERR, "Failed to remove %s in Squeeze Center.", label);
    }
    if (symlink(systemFile, packageFile) != 0) {
        UPDT_LOG_SRC(LOG_ERR, "Failed to link %s in Squeeze Center from system.", label);
    }
}
