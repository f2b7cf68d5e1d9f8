/*
 * Writes count bytes to an MTD device via the process's backend.
 */
#include <sdk/kernel.h>

#include "port.h"

ssize_t KernelMtdWrite(int fd, const void *buffer, size_t count)
{
    return KPORT_CALL(ssize_t, mtd_write(fd, buffer, count));
}
