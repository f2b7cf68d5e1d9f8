/*
 * Runs a command string through the shell with system and turns its status into 0 or -1 through
 * UPDTExecStatus.
 */
#include <sys/wait.h>

#include <cstdlib>

#include "run/run.h"

extern "C" int UPDTExecute(const char *command)
{
    if (command == nullptr) {
        return -1;
    }
    const int ret = system(command);
    return UPDTExecStatus(__func__, command, ret);
}
