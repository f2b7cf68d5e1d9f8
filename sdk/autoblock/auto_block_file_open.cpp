#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <sdk/autoblock.h>
#include <sdk/internal/toolkit.h>

namespace {

/* The same 30 seconds the login services allow, polled more often so that a writer
 * waiting behind another does not lose a whole second. */
constexpr int kTries = 3000;
constexpr useconds_t kPause = 10000;

} // namespace

extern "C" int KIVOAutoBlockFileOpen(const char *path, int openFlags, int lockOp)
{
    if (path == nullptr) {
        SLIB_LOG_AT(LOG_ERR, "Bad parameters");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (attempt > 0)
            usleep(kPause);
        slib::Fd fd(open(path, openFlags | O_CLOEXEC, KIVO_AUTOBLOCK_LIST_MODE));
        if (!fd.valid() && errno == ENOENT) {
            SLIB_ERR(ERR_FILE_NOT_FOUND);
            return -1;
        }
        if (fd.valid() && flock(fd.get(), lockOp) == 0)
            return fd.release();
    }
    SLIB_LOG_AT(LOG_ERR, "Open and lock [%s] failed exceeds try count for %d(%m)", path, kTries);
    SLIB_ERR(ERR_LOCK_TIMEOUT);
    return -1;
}
