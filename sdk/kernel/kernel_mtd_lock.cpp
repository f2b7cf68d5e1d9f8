/*
 * Locks an MTD range through the port's shared lock request, with its lock flag set.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelMtdLock(int fd, uint32_t start, uint32_t length)
{
    return kport::mtd_lock_request(fd, start, length, true);
}
