/*
 * Reformats the whole single-device flash into UPDT_MSYS_BLOCKS blocks, then repartitions it with
 * one block count per partition. counts must hold exactly UPDT_MSYS_PARTITIONS entries, and both
 * kernel calls use the same /dev/mtd0 descriptor.
 */
#include <fcntl.h>

#include <cerrno>

#include <sdk/kernel.h>

#include "flash/flash.h"
#include "run/run.h"

extern "C" int UPDTMSysFormat(const uint32_t *counts, int count)
{
    if (counts == nullptr || count != UPDT_MSYS_PARTITIONS) {
        SLIB_LOG_FN(LOG_ERR, "parameter error");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const slib::Fd mtd0(open("/dev/mtd0", O_RDWR | O_CLOEXEC));
    if (mtd0.get() < 0) {
        SLIB_LOG_FN(LOG_ERR, "failed to open /dev/mtd0, errno = %d", errno);
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    // A failed format returns before any partitioning is tried.
    if (KernelMsysFormat(mtd0.get(), UPDT_MSYS_BLOCKS) != 0) {
        SLIB_LOG_FN(LOG_ERR, "failed to format, errno = %d", errno);
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    if (KernelMsysRepartition(mtd0.get(), counts) != 0) {
        SLIB_LOG_FN(LOG_ERR, "failed to partition, errno = %d", errno);
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    return 0;
}
