#include <linux/major.h>
#include <linux/raid/md_u.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <sdk/kernel.h>

#include "sim.h"

static_assert(sizeof(KernelMdArrayInfo) == sizeof(mdu_array_info_t), "GET_ARRAY_INFO layout");

#ifdef STORALIS_SIMULATOR
namespace {

// The number N of a device named .../mdN, else 0.
int32_t md_minor(const std::string &device)
{
    size_t md = device.rfind("md");
    if (md == std::string::npos)
        return 0;
    long number = std::strtol(device.c_str() + md + 2, nullptr, 10);
    return number < 0 || number > INT32_MAX ? 0 : static_cast<int32_t>(number);
}

KernelMdArrayInfo array_info(const ksim::MdArray &md)
{
    KernelMdArrayInfo info{};
    info.major_version = 0;
    info.minor_version = 90;
    info.level = md.level;
    info.size = md.member_kib;
    info.nr_disks = md.raid_disks;
    info.raid_disks = md.raid_disks;
    info.md_minor = md_minor(md.device);
    info.active_disks = md.active < 0 ? md.raid_disks : md.active;
    info.working_disks = md.working < 0 ? md.raid_disks : md.working;
    info.failed_disks = md.failed;
    info.spare_disks = md.spare;
    info.chunk_size = md.chunk;
    return info;
}

}  // namespace
#endif

int KernelMdGetArrayInfo(int fd, KernelMdArrayInfo *info)
{
    if (!info) {
        errno = EFAULT;
        return -1;
    }
#ifdef STORALIS_SIMULATOR
    if (ksim::active()) {
        KernelMdArrayInfo reply{};
        long result = ksim::run_md("md-info", fd, "", [&](ksim::Session &, ksim::MdArray &md) {
            if (!md.running)
                return ksim::fail_with(ENODEV);
            reply = array_info(md);
            return 0L;
        });
        if (result == 0)
            *info = reply;
        return static_cast<int>(result);
    }
#endif
    return ::ioctl(fd, GET_ARRAY_INFO, info);
}
