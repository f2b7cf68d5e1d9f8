/*
 * Sends a signal to the process named in the scemd PID file; no usable ID counts as success.
 */
#include <csignal>

#include <sdk/error.h>
#include <sdk/proc.h>

extern "C" int KIVOScemdSignal(int signal)
{
    int pid = SLIBProcPidFileRead(SLIB_SCEMD_PID_FILE);
    // kill treats 0 and negative IDs as process groups, so they are never signalled.
    if (pid < 1)
        return 0;
    if (kill(pid, signal) != 0) {
        SLIB_LOG_AT(LOG_ERR, "kill(%d, %d) failed", pid, signal);
        return -1;
    }
    return 0;
}
