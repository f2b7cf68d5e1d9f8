/*
 * Wakes the scheduler with SIGUSR1 after user changes, but only where the defaults file offers
 * downloads. A missing pid file, a pid below 1 or a process already gone counts as success, so
 * failure means an unreadable pid file or a refused kill.
 */
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <strings.h>

#include <sdk/conf.h>
#include <sdk/error.h>
#include <sdk/proc.h>

#include "user_internal.h"

namespace slib::accounts::user {

namespace {

constexpr const char *kSchedulerPidFile = "/var/run/scheduler.pid";

bool downloads_offered()
{
    char value[16] = "";
    return SLIBFileGetKeyValue(SLIB_KIVOINFO_DEFAULTS_PATH, "support_download", value, sizeof value, 0) > 0 &&
           strcasecmp(value, "yes") == 0;
}

// 0 when signalled or when there is no scheduler to signal.
int signal_pid_file()
{
    struct stat st {};
    // Only ENOENT means there is no scheduler; any other stat failure still goes on to read the
    // file.
    if (stat(kSchedulerPidFile, &st) != 0 && errno == ENOENT)
        return 0;
    const int pid = SLIBProcPidFileRead(kSchedulerPidFile);
    if (pid < 0) {
        const int err = errno;
        SLIBLog(LOG_ERR, "%s (%d) Failed to open scheduler pid. %s (%d)", SLIB_SOURCE, __LINE__, std::strerror(err),
                err);
        return -1;
    }
    // A pid below 1 is never passed to kill, where 0 or a negative pid would reach a process
    // group; ESRCH means the process has already exited.
    if (pid < 1 || kill(pid, SIGUSR1) == 0 || errno == ESRCH)
        return 0;
    const int err = errno;
    SLIBLog(LOG_ERR, "%s (%d) Failed to send HUP to scheduler, reason=%s(%d)", SLIB_SOURCE, __LINE__,
            std::strerror(err), err);
    return -1;
}

} // namespace

void signal_scheduler()
{
    if (downloads_offered() && signal_pid_file() != 0)
        SLIBLog(LOG_ERR, "%s (%d)Failed to signal scheduled.", SLIB_SOURCE, __LINE__);
}

} // namespace slib::accounts::user
