#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <sdk/error.h>
#include <sdk/lock.h>

#include "lock_table.h"

namespace {

bool is_directory(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

/* Non-blocking, so that a FIFO in a lock file's place cannot hang the caller. */
bool create_lock_file(const char *path)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    return fd >= 0 && close(fd) == 0;
}

/* Another process may create the directory at the same moment: that one is as good. */
bool make_lock_dir()
{
    if (mkdir(SLIB_LOCK_DIR, 0700) != 0)
        return errno == EEXIST && is_directory(SLIB_LOCK_DIR);
    return chmod(SLIB_LOCK_DIR, 0755) == 0;
}

} // namespace

extern "C" int SLIBFileLockCheckDir(void)
{
    if (!is_directory(SLIB_LOCK_DIR) && !make_lock_dir()) {
        SLIB_ERR(ERR_LOCK_DIR);
        SLIB_LOG_AT(LOG_ERR, "failed to create %s", SLIB_LOCK_DIR);
        return -1;
    }
    for (const slib::lock::Entry &entry : slib::lock::table()) {
        if (!is_regular(entry.path) && !create_lock_file(entry.path)) {
            SLIB_ERR(ERR_OPEN_FAILED);
            SLIB_LOG_AT(LOG_ERR, "failed to create %s", entry.path);
            return -1;
        }
    }
    return 0;
}
