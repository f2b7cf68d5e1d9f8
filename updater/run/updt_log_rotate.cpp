/*
 * Empties the updater log once it grows past 10000 bytes; a missing log is left alone.
 */
#include <sys/stat.h>

#include "run/run.h"

namespace {
constexpr off_t kLogLimit = 10000;
}

extern "C" void UPDTLogRotate(void)
{
    struct stat st {};
    if (stat(UPDT_LOG_FILE, &st) == 0 && st.st_size > kLogLimit) {
        SLIBFileTruncateSync(UPDT_LOG_FILE);
    }
}
