#include <cerrno>

#include <sdk/error.h>
#include <sdk/mtd.h>

#include "mtd_device.h"

extern "C" int KIVOMTDModifyFISEntry(const char *device, const KIVO_FIS_ENTRY_UPDATE *entry)
{
    if (device == nullptr || entry == nullptr)
        return mtd::parameter_error(MTD_SITE);
    const mtd::Device mtd_dev(device, O_RDWR);
    if (!mtd::opened_for_write(mtd_dev, device, MTD_SITE))
        return -1;
    if (KernelMtdModifyFisEntry(mtd_dev.fd(), entry) != 0) {
        SLIBLog(LOG_ERR, "%s: Failed to set the mtd info of %s by ioctl, errno = %d\n", __func__, device, errno);
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    return 0;
}
