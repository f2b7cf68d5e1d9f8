/*
 * Formats the single-device flash with the given block count via the backend.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelMsysFormat(int fd, uint32_t blocks)
{
    return KPORT_CALL(int, msys_format(fd, blocks));
}
