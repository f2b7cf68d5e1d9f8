#include <cerrno>

#include <sdk/error.h>
#include <sdk/mtd.h>

#include "mtd_device.h"

extern "C" int KIVOMTDModifyPartitionSize(const char *device, uint32_t address, uint32_t length)
{
    if (device == nullptr)
        return mtd::parameter_error(MTD_SITE);
    const mtd::Device mtd_dev(device, O_RDWR);
    if (!mtd::opened_for_write(mtd_dev, device, MTD_SITE))
        return -1;
    if (KernelMtdModifyPartitionSize(mtd_dev.fd(), address, length) != 0) {
        SLIBLog(LOG_ERR, "Failed to set the mtd info of %s by ioctl, errno = %d\n", device, errno);
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    return 0;
}
