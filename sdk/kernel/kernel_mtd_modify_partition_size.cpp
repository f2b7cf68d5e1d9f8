#include <sdk/kernel.h>

#include "port.h"

int KernelMtdModifyPartitionSize(int fd, uint32_t address, uint32_t length)
{
    return KPORT_CALL(int, mtd_modify_partition_size(fd, address, length));
}
