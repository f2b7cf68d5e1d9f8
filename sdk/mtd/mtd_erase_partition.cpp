/*
 * Erases a whole MTD partition by opening it read-write, reading its size and erasing from offset
 * 0 to that size; returns 0, or -1 with an error set.
 */
#include <cerrno>

#include <sdk/error.h>
#include <sdk/mtd.h>

#include "mtd_device.h"

extern "C" int KIVOMTDErasePartition(const char *device)
{
    if (device == nullptr)
        return MTD_PARAMETER_ERROR();
    const slib::Fd mtd_dev = mtd::open_device(device, O_RDWR);
    KIVO_MTD_INFO info{};
    if (!MTD_OPENED_FOR_WRITE(mtd_dev, device) || !MTD_READ_INFO(mtd_dev, device, info))
        return -1;
    if (KernelMtdErase(mtd_dev.get(), 0, info.size) != 0) {
        SLIBLog(LOG_ERR, "Could not erase MTD device: %s, errno = %d\n", device, errno);
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    return 0;
}
