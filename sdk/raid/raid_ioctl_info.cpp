#include <sdk/error.h>
#include <sdk/kernel.h>
#include <sdk/raid.h>

#include <cerrno>
#include <cstring>

static_assert(sizeof(mdu_array_info_t) == sizeof(KernelMdArrayInfo), "md array information is 72 bytes");

extern "C" int KIVORaidIoctlInfo(int fd, mdu_array_info_t *out)
{
    if (!out) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    KernelMdArrayInfo info{};
    if (KernelMdGetArrayInfo(fd, &info) < 0) {
        if (errno == ENODEV) {
            SLIB_ERR(ERR_NO_DEVICE);
            return -1;
        }
        SLIB_LOG_AT(LOG_DEBUG, "Failed to ioctl for raid status, errno=%m");
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    std::memcpy(out, &info, sizeof(*out));
    return 0;
}
