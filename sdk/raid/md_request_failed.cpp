/*
 * Turns a failed md ioctl into -1. ENODEV becomes ERR_NO_DEVICE without a log line, and any other
 * errno is logged and becomes ERR_SYSTEM, both with the caller's file and line.
 */
#include <cerrno>

#include <sdk/error.h>

#include "raid_internal.h"

namespace slib::raid {

int md_request_failed(const char *subject, const char *file, int line) noexcept
{
    if (errno == ENODEV) {
        SLIBErrorSet(ERR_NO_DEVICE, file, line);
        return -1;
    }
    SLIBLog(LOG_DEBUG, "%s:%d Failed to ioctl for %s, errno=%m", file, line, subject);
    SLIBErrorSet(ERR_SYSTEM, file, line);
    return -1;
}

}  // namespace slib::raid
