#include <sys/wait.h>

#include "updater.h"
#include "updt_exec_status.h"

int UPDTExecStatus(const char *function, const char *command, int status)
{
    if (status == -1) {
        SLIBLog(LOG_ERR, "%s(%d): failed to execute cmd=[%s], ret = %d", function, __LINE__, command, -1);
        return -1;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return 0;
    }
    // A command ended by a signal is a failure too, not status 0.
    const int shown = WIFEXITED(status) ? WEXITSTATUS(status) : status;
    SLIBLog(LOG_ERR, "%s(%d): failed to execute cmd=[%s], ret = %d", function, __LINE__, command, shown);
    return -1;
}
