/*
 * Reads the single-device flash partition table via the backend; a null table gets EFAULT.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelMsysGetTable(int fd, KernelMsysPartition table[KERNEL_MSYS_PARTITIONS])
{
    if (!table)
        return kport::fail(EFAULT);
    return KPORT_CALL(int, msys_get_table(fd, table));
}
