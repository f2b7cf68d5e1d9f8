#include <sys/wait.h>

#include "run/run.h"

extern "C" int UPDTExecStatus(const char *function, const char *command, int status)
{
    if (status == -1) {
        SLIB_LOG_AS(function, LOG_ERR, "failed to execute cmd=[%s], ret = %d", command, -1);
        return -1;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return 0;
    }
    // A command ended by a signal is a failure too, not status 0.
    const int shown = WIFEXITED(status) ? WEXITSTATUS(status) : status;
    SLIB_LOG_AS(function, LOG_ERR, "failed to execute cmd=[%s], ret = %d", command, shown);
    return -1;
}
