#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cerrno>

#include <sdk/kernel.h>

#include "sim.h"

int KernelBlkGetSize64(int fd, uint64_t *bytes)
{
    if (!bytes) {
        errno = EFAULT;
        return -1;
    }
#ifdef STORALIS_SIMULATOR
    if (ksim::active()) {
        uint64_t reply = 0;
        long result = ksim::run_md("blk-size", fd, "", [&](ksim::Session &, ksim::MdArray &md) {
            reply = md.running ? md.size : 0;
            return 0L;
        });
        if (result == 0)
            *bytes = reply;
        return static_cast<int>(result);
    }
#endif
    // The host's own request number: it encodes the size of a pointer-sized type.
    return ::ioctl(fd, BLKGETSIZE64, bytes);
}
