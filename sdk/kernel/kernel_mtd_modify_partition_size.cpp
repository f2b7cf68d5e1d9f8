/*
 * Changes an MTD partition's address and length via the backend; a null device name gets EFAULT.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelMtdModifyPartitionSize(const char *device, uint32_t address, uint32_t length)
{
    if (!device)
        return kport::fail(EFAULT);
    return KPORT_CALL(int, mtd_modify_partition_size(device, address, length));
}
