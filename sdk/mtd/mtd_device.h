/* Shared by the MTD functions: the partition device they open, and the steps every
 * partition request starts with. The steps are macros so that their messages and error
 * codes carry the calling public function's name and line. */
#ifndef SDK_MTD_DEVICE_H
#define SDK_MTD_DEVICE_H

#include <fcntl.h>

#include <cerrno>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/mtd.h>

namespace mtd {

/* The partition device, closed when it goes out of scope. */
inline slib::Fd open_device(const char *path, int flags)
{
    return slib::Fd(open(path, flags | O_CLOEXEC));
}

} // namespace mtd

/* Logs "parameter error" and sets ERR_BAD_PARAMETER; -1. */
#define MTD_PARAMETER_ERROR() (SLIB_LOG_FN(LOG_ERR, "parameter error"), SLIB_ERR(ERR_BAD_PARAMETER), -1)

/* False (logged, ERR_OPEN_FAILED set) when the read-write open of path failed. */
#define MTD_OPENED_FOR_WRITE(device, path)                                                              \
    ((device).valid() ||                                                                               \
     (SLIB_LOG_FN(LOG_ERR, "fail to open mtd device %s, errno = %d", (path), errno), SLIB_ERR(ERR_OPEN_FAILED), \
      false))

/* The partition's geometry into info; false (logged, ERR_SYSTEM set) when it cannot be had. */
#define MTD_READ_INFO(device, path, info)                                                                  \
    (KernelMtdGetInfo((device).get(), &(info)) == 0 ||                                                    \
     (SLIB_LOG_FN(LOG_ERR, "Could not get MTD device info for %s, errno = %d", (path), errno),            \
      SLIB_ERR(ERR_SYSTEM), false))

#endif
