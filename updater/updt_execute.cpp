/*
 * Runs a shell command with system and turns its status into 0 or -1 through UPDTExecStatus.
 */
#include <sys/wait.h>

#include <cstdlib>

#include "updater.h"
#include "updt_exec_status.h"

extern "C" int UPDTExecute(const char *command)
{
    if (command == nullptr) {
        return -1;
    }
    const int ret = system(command);
    return UPDTExecStatus("UPDTExecute", command, ret);
}
