// The simulated requests on an md device's descriptor.
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "sim.h"

namespace ksim {
namespace {

// The number N of a device named .../mdN, else 0.
int32_t md_minor(const std::string &device)
{
    // Uses the last "md" in the name, so "/dev/md3" gives 3. Missing digits, negative numbers or
    // values above INT32_MAX give 0.
    size_t md = device.rfind("md");
    if (md == std::string::npos)
        return 0;
    long number = std::strtol(device.c_str() + md + 2, nullptr, 10);
    return number < 0 || number > INT32_MAX ? 0 : static_cast<int32_t>(number);
}

// Reports superblock version 0.90. size is the per-member KiB and both disk counts are raid_disks;
// a negative active or working count is reported as raid_disks.
KernelMdArrayInfo array_info(const MdArray &md)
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

// A stopped array fails with ENODEV; *info is written only on success.
int md_get_array_info(int fd, KernelMdArrayInfo *info)
{
    KernelMdArrayInfo reply{};
    long result = run_md("md-info", fd, "", [&](Session &, MdArray &md) {
        if (!md.running)
            return fail_with(ENODEV);
        reply = array_info(md);
        return 0L;
    });
    if (result == 0)
        *info = reply;
    return static_cast<int>(result);
}

// A stopped array reports size 0 instead of failing.
int blk_get_size64(int fd, uint64_t *bytes)
{
    uint64_t reply = 0;
    long result = run_md("blk-size", fd, "", [&](Session &, MdArray &md) {
        reply = md.running ? md.size : 0;
        return 0L;
    });
    if (result == 0)
        *bytes = reply;
    return static_cast<int>(result);
}

// Uses the same ENODEV rule as md_get_array_info, and copies the three sync values in order.
int md_get_sync_status(int fd, KernelMdSyncStatus *status)
{
    KernelMdSyncStatus reply{};
    long result = run_md("md-sync", fd, "", [&](Session &, MdArray &md) {
        if (!md.running)
            return fail_with(ENODEV);
        reply = {md.sync[0], md.sync[1], md.sync[2]};
        return 0L;
    });
    if (result == 0)
        *status = reply;
    return static_cast<int>(result);
}

}  // namespace ksim
