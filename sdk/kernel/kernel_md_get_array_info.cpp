/*
 * Reads an md array's info via the backend; a null output gets EFAULT.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelMdGetArrayInfo(int fd, KernelMdArrayInfo *info)
{
    if (!info)
        return kport::fail(EFAULT);
    return KPORT_CALL(int, md_get_array_info(fd, info));
}
