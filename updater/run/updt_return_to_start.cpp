/*
 * Changes back to the directory open in fd, keeping code unless that fails.
 */
#include <unistd.h>

#include "run/run.h"

extern "C" int UPDTReturnToStart(int fd, int code)
{
    return fchdir(fd) == 0 ? code : UPDT_ERR_RETURN_CWD;
}
