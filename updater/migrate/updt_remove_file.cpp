#include <unistd.h>

#include <cerrno>

#include "run/run.h"

extern "C" int UPDTRemoveFile(const char *path)
{
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // A file that is already gone is what the step wants.
    if (unlink(path) == 0 || errno == ENOENT) {
        return 0;
    }
    return -1;
}
