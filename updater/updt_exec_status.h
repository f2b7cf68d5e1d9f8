// Shared by the two ways of running a command: turns a wait status into
// 0 or -1 and logs every failure with the command text.
#ifndef UPDATER_UPDT_EXEC_STATUS_H
#define UPDATER_UPDT_EXEC_STATUS_H

int UPDTExecStatus(const char *function, const char *command, int status);

#endif
