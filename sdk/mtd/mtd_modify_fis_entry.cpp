/*
 * Applies a FIS entry update through a kernel request on a read-write descriptor; returns -1 with
 * an error set when an argument is null, the open fails or the request fails.
 */
#include <cerrno>

#include <sdk/error.h>
#include <sdk/mtd.h>

#include "mtd_device.h"

extern "C" int KIVOMTDModifyFISEntry(const char *device, const KIVO_FIS_ENTRY_UPDATE *entry)
{
    if (device == nullptr || entry == nullptr)
        return MTD_PARAMETER_ERROR();
    const slib::Fd mtd_dev = mtd::open_device(device, O_RDWR);
    if (!MTD_OPENED_FOR_WRITE(mtd_dev, device))
        return -1;
    if (KernelMtdModifyFisEntry(mtd_dev.get(), entry) != 0) {
        SLIBLog(LOG_ERR, "%s: Failed to set the mtd info of %s by ioctl, errno = %d\n", __func__, device, errno);
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    return 0;
}
