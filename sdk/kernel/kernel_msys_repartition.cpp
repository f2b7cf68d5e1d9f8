/*
 * Repartitions the single-device flash from per-partition block counts; a null array gets EFAULT.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelMsysRepartition(int fd, const uint32_t blocks[KERNEL_MSYS_PARTITIONS])
{
    if (!blocks)
        return kport::fail(EFAULT);
    return KPORT_CALL(int, msys_repartition(fd, blocks));
}
