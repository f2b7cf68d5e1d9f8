#include <cerrno>

#include <sdk/error.h>
#include <sdk/mtd.h>

#include "mtd_device.h"

extern "C" int KIVOMTDErasePartition(const char *device)
{
    if (device == nullptr) {
        SLIB_LOG_FN(LOG_ERR, "parameter error");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const mtd::Device mtd_dev(device, O_RDWR);
    if (!mtd_dev.is_open()) {
        SLIB_LOG_FN(LOG_ERR, "fail to open mtd device %s, errno = %d", device, errno);
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    KIVO_MTD_INFO info{};
    if (KernelMtdGetInfo(mtd_dev.fd(), &info) != 0) {
        SLIB_LOG_FN(LOG_ERR, "Could not get MTD device info for %s, errno = %d", device, errno);
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    if (KernelMtdErase(mtd_dev.fd(), 0, info.size) != 0) {
        SLIBLog(LOG_ERR, "Could not erase MTD device: %s, errno = %d\n", device, errno);
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    return 0;
}
