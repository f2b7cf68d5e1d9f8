#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "log_internal.h"

namespace slib::events {

namespace {

constexpr int kOpenRetries = 10;
// A shrink replaces the file; a writer that locked the old one opens the new one.
constexpr int kReplacedRetries = 100;

slib::Fd open_retrying(const char *path, int flags) noexcept
{
    for (int attempt = 0;; ++attempt) {
        slib::Fd fd(open(path, flags | O_NONBLOCK | O_CLOEXEC, 0600));
        if (fd.valid() || attempt == kOpenRetries)
            return fd;
        sleep(1);
    }
}

bool lock_exclusive(int fd) noexcept
{
    // Waits: the holder only appends one record or shrinks the log, and going ahead without
    // the lock would tear records.
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool still_named_by(int fd, const char *path) noexcept
{
    struct stat held;
    struct stat named;
    return fstat(fd, &held) == 0 && stat(path, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

} // namespace

slib::Fd open_locked_log(const char *path, int flags) noexcept
{
    for (int round = 0; round < kReplacedRetries; ++round) {
        slib::Fd fd = open_retrying(path, flags);
        if (!fd.valid()) {
            SLIB_ERR(ERR_OPEN_FAILED);
            return fd;
        }
        struct stat st;
        if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            SLIB_ERR(ERR_OPEN_FAILED);
            return slib::Fd();
        }
        if (!lock_exclusive(fd.get())) {
            SLIB_ERR(ERR_LOCK_TIMEOUT);
            return slib::Fd();
        }
        if (still_named_by(fd.get(), path))
            return fd;
    }
    SLIB_ERR(ERR_OPEN_FAILED);
    return slib::Fd();
}

} // namespace slib::events
