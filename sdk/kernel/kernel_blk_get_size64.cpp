/*
 * Reports a block device's size in bytes via the backend; a null output gets EFAULT.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelBlkGetSize64(int fd, uint64_t *bytes)
{
    if (!bytes)
        return kport::fail(EFAULT);
    return KPORT_CALL(int, blk_get_size64(fd, bytes));
}
