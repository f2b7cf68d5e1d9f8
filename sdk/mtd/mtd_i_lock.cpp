#include <cerrno>

#include <sdk/error.h>
#include <sdk/mtd.h>

#include "mtd_device.h"

extern "C" int KIVOMTDILock(const char *device, int lock)
{
    if (device == nullptr)
        return mtd::parameter_error(MTD_SITE);
    const mtd::Device mtd_dev(device, O_RDWR);
    KIVO_MTD_INFO info{};
    if (!mtd::opened_for_write(mtd_dev, device, MTD_SITE) || !mtd::read_info(mtd_dev, device, info, MTD_SITE))
        return -1;
    const int result = lock == 1 ? KernelMtdLock(mtd_dev.fd(), 0, info.size)
                                 : KernelMtdUnlock(mtd_dev.fd(), 0, info.size);
    if (result != 0) {
        SLIBLog(LOG_ERR, "Could not lock/unlock MTD device: %s, errno = %d\n", device, errno);
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    return 0;
}
