#include <cerrno>

#include <sdk/error.h>
#include <sdk/mtd.h>

#include "mtd_device.h"

extern "C" int KIVOMTDErasePartition(const char *device)
{
    if (device == nullptr)
        return mtd::parameter_error(MTD_SITE);
    const mtd::Device mtd_dev(device, O_RDWR);
    KIVO_MTD_INFO info{};
    if (!mtd::opened_for_write(mtd_dev, device, MTD_SITE) || !mtd::read_info(mtd_dev, device, info, MTD_SITE))
        return -1;
    if (KernelMtdErase(mtd_dev.fd(), 0, info.size) != 0) {
        SLIBLog(LOG_ERR, "Could not erase MTD device: %s, errno = %d\n", device, errno);
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    return 0;
}
