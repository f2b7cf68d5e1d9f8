#include <sdk/error.h>
#include <sdk/kernel.h>
#include <sdk/raid.h>

#include <cerrno>

extern "C" int KIVORaidIoctlSize(int fd, uint64_t *out)
{
    if (!out) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    uint64_t bytes = 0;
    if (KernelBlkGetSize64(fd, &bytes) < 0) {
        if (errno == ENODEV) {
            SLIB_ERR(ERR_NO_DEVICE);
            return -1;
        }
        SLIB_LOG_AT(LOG_DEBUG, "Failed to ioctl for raid status, errno=%m");
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    *out = bytes;
    return 0;
}
