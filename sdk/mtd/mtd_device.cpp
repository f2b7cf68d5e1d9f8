/*
 * Function forms of the shared MTD error steps. Each one logs with the function and line held in a
 * Site and sets its error code at that Site's file and line.
 */
#include <cerrno>

#include "mtd_device.h"

namespace mtd {

int parameter_error(const Site &site)
{
    SLIBLog(LOG_ERR, "%s(%d): parameter error", site.function, site.line);
    SLIBErrorSet(ERR_BAD_PARAMETER, site.file, site.line);
    return -1;
}

bool opened_for_write(const Device &device, const char *path, const Site &site)
{
    if (device.is_open())
        return true;
    // errno here only means something when nothing has run since the failed open.
    SLIBLog(LOG_ERR, "%s(%d): fail to open mtd device %s, errno = %d", site.function, site.line, path, errno);
    SLIBErrorSet(ERR_OPEN_FAILED, site.file, site.line);
    return false;
}

bool read_info(const Device &device, const char *path, KIVO_MTD_INFO &info, const Site &site)
{
    if (KernelMtdGetInfo(device.fd(), &info) == 0)
        return true;
    SLIBLog(LOG_ERR, "%s(%d): Could not get MTD device info for %s, errno = %d", site.function, site.line, path,
            errno);
    SLIBErrorSet(ERR_SYSTEM, site.file, site.line);
    return false;
}

} // namespace mtd
