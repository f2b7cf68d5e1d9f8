#include <mtd/mtd-user.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include <sdk/kernel.h>

#include "sim.h"

static_assert(sizeof(KernelMtdInfo) == sizeof(struct mtd_info_user), "MEMGETINFO layout");

int KernelMtdGetInfo(int fd, KernelMtdInfo *info)
{
    if (!info) {
        errno = EFAULT;
        return -1;
    }
#ifdef STORALIS_SIMULATOR
    if (ksim::active()) {
        KernelMtdInfo reply{};
        long result = ksim::run_mtd("mtd-info", fd, "", [&](ksim::Session &, ksim::MtdPart &part) {
            reply.type = static_cast<uint8_t>(part.type);
            reply.flags = part.flags;
            reply.size = part.size;
            reply.erasesize = part.erase;
            reply.writesize = 1;
            return 0L;
        });
        if (result == 0)
            *info = reply;
        return static_cast<int>(result);
    }
#endif
    return ::ioctl(fd, MEMGETINFO, info);
}
