/*
 * Reads an MTD device's info via the backend; a null output gets EFAULT.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelMtdGetInfo(int fd, KernelMtdInfo *info)
{
    if (!info)
        return kport::fail(EFAULT);
    return KPORT_CALL(int, mtd_get_info(fd, info));
}
