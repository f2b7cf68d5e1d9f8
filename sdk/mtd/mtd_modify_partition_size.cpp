#include <cerrno>

#include <sdk/error.h>
#include <sdk/mtd.h>

#include "mtd_device.h"

extern "C" int KIVOMTDModifyPartitionSize(const char *device, uint32_t address, uint32_t length)
{
    if (device == nullptr)
        return MTD_PARAMETER_ERROR();
    {
        // Closed before the request: the port opens the device itself, and a stock kernel
        // deletes and adds the partition again, which it refuses while it is open.
        const slib::Fd mtd_dev = mtd::open_device(device, O_RDWR);
        if (!MTD_OPENED_FOR_WRITE(mtd_dev, device))
            return -1;
    }
    if (KernelMtdModifyPartitionSize(device, address, length) != 0) {
        SLIBLog(LOG_ERR, "Failed to set the mtd info of %s by ioctl, errno = %d\n", device, errno);
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    return 0;
}
