#include <sys/ioctl.h>

#include <cerrno>

#include <sdk/kernel.h>

#include "sim.h"

int KernelMdGetSyncStatus(int fd, KernelMdSyncStatus *status)
{
    if (!status) {
        errno = EFAULT;
        return -1;
    }
#ifdef STORALIS_SIMULATOR
    if (ksim::active()) {
        KernelMdSyncStatus reply{};
        long result = ksim::run_md("md-sync", fd, "", [&](ksim::Session &, ksim::MdArray &md) {
            if (!md.running)
                return ksim::fail_with(ENODEV);
            reply = {md.sync[0], md.sync[1], md.sync[2]};
            return 0L;
        });
        if (result == 0)
            *status = reply;
        return static_cast<int>(result);
    }
#endif
    return ::ioctl(fd, KERNEL_MD_SYNC_STATUS, status);
}
