/* Running external programs detached from the caller, and pid files. */
#ifndef SDK_PROC_H
#define SDK_PROC_H

#ifdef __cplusplus
extern "C" {
#endif

#define SLIB_SCEMD_PID_FILE "/var/run/scemd.pid"

/* Run path with up to four arguments (the list ends at the first NULL), stdio
 * on /dev/null, new session, in "/", with an empty environment. The exit
 * status (255 when it could not be executed); -1 with 0x2A00 when it could not
 * be started or waited for, or was ended by a signal. */
int SLIBProcExec(const char *path, const char *first, const char *second, const char *third,
                 const char *fourth);
/* The process id in the file; 0 when it holds no number; -1 when it cannot be opened. */
int SLIBProcPidFileRead(const char *path);
/* Send signal to the system daemon; 0 when sent or when no daemon id is known; -1 when kill fails. */
int KIVOScemdSignal(int signal);

#ifdef __cplusplus
}
#endif

#endif
