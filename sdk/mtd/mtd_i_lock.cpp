/*
 * Locks the whole MTD partition when lock is 1 and unlocks it for any other value, from offset 0
 * to the size read from the device; returns 0, or -1 with an error set.
 */
#include <cerrno>

#include <sdk/error.h>
#include <sdk/mtd.h>

#include "mtd_device.h"

extern "C" int KIVOMTDILock(const char *device, int lock)
{
    if (device == nullptr)
        return MTD_PARAMETER_ERROR();
    const slib::Fd mtd_dev = mtd::open_device(device, O_RDWR);
    KIVO_MTD_INFO info{};
    // The size read here bounds the lock range, so the geometry must be read before the lock call.
    if (!MTD_OPENED_FOR_WRITE(mtd_dev, device) || !MTD_READ_INFO(mtd_dev, device, info))
        return -1;
    const int result = lock == 1 ? KernelMtdLock(mtd_dev.get(), 0, info.size)
                                 : KernelMtdUnlock(mtd_dev.get(), 0, info.size);
    // A device without lock support (many MTD drivers) has nothing to lock or unlock.
    if (result != 0 && errno != EOPNOTSUPP) {
        SLIBLog(LOG_ERR, "Could not lock/unlock MTD device: %s, errno = %d\n", device, errno);
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    return 0;
}
