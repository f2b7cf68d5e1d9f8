/*
 * Unlocks an MTD range by passing it straight to the backend.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelMtdUnlock(int fd, uint32_t start, uint32_t length)
{
    return KPORT_CALL(int, mtd_unlock(fd, start, length));
}
