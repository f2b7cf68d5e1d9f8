/*
 * Copies an MTD device's KIVO_MTD_INFO, read through a read-only descriptor, into a caller buffer
 * that must hold at least that struct; returns 0, or -1 with an error set.
 */
#include <cerrno>
#include <cstring>

#include <sdk/error.h>
#include <sdk/mtd.h>

#include "mtd_device.h"

extern "C" int KIVOMTDGetDeviceInfo(const char *device, void *buffer, int length)
{
    if (device == nullptr || buffer == nullptr || length < int(sizeof(KIVO_MTD_INFO)))
        return MTD_PARAMETER_ERROR();
    // The whole buffer is cleared first, so the bytes past the info read as zero, and so does all
    // of it on a later failure.
    memset(buffer, 0, size_t(length));
    const slib::Fd mtd_dev = mtd::open_device(device, O_RDONLY);
    if (!mtd_dev.valid()) {
        SLIB_LOG_FN(LOG_ERR, "fail to open mtd device, errno = %d", errno);
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    KIVO_MTD_INFO info{};
    if (KernelMtdGetInfo(mtd_dev.get(), &info) != 0) {
        SLIB_LOG_FN(LOG_ERR, "fail to get mtd size, errno = %d", errno);
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    memcpy(buffer, &info, sizeof info);
    return 0;
}
