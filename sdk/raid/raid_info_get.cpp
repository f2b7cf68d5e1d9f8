/*
 * Gathers the state of one md array into a calloc'ed KIVO_RAID_INFO. KIVORaidInfoGet checks the
 * "/dev/mdN" path, opens the device read-only and passes the descriptor to fill_from_device. That
 * function queries the array information, the size, the member list, the resync state and the
 * overall status, in that order. The record stays owned by InfoPtr until every query succeeds and
 * only then moves to *out. A not-running array returns 0 with *out unset, which callers must tell
 * apart from success (1).
 */
#include <sdk/error.h>
#include <sdk/raid.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "raid_internal.h"

namespace {

// Deleter that lets unique_ptr free the record, and any member list already attached, on an early
// return.
struct InfoFree {
    void operator()(KIVO_RAID_INFO *info) const noexcept { KIVORaidInfoFree(info); }
};
using InfoPtr = std::unique_ptr<KIVO_RAID_INFO, InfoFree>;

/* The array's level, sizes, members, resync state and status from the open device;
 * 1, 0 (not running) or -1. */
int fill_from_device(KIVO_RAID_INFO &info, int fd)
{
    mdu_array_info_t array{};
    // ERR_NO_DEVICE from the info request is the not-running case and gives result 0 rather than a
    // failure.
    if (KIVORaidIoctlInfo(fd, &array) < 0) {
        if (SLIBErrorGet() == ERR_NO_DEVICE)
            return 0;
        SLIB_LOG_AT(LOG_DEBUG, "Failed to ioctl for raid status, errno=0X%X", SLIBErrorGet());
        return -1;
    }
    info.type = slib::raid::type_from_level(array.level);
    if (info.type == KIVO_RAID_TYPE_UNKNOWN)
        SLIB_LOG_AT(LOG_DEBUG, "Not supported RAID level: %d", array.level);
    // The kernel reports KiB as a signed int; a negative value is no size.
    info.member_size = array.size > 0 ? static_cast<uint64_t>(array.size) * 1024u : 0;
    info.raid_disks = array.raid_disks;

    // The whole array's size in bytes comes from the block device, separately from the per-member
    // size above.
    if (KIVORaidIoctlSize(fd, &info.array_size) < 0) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to ioctl for raid size, errno=0X%X", SLIBErrorGet());
        return -1;
    }
    // info.path was copied before this call, so the member list is read for the same array.
    if (KIVORaidDiskListGet(info.path, &info.disks) < 0) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to get disk list for /dev/md%d, errno=0X%X", info.md_num, SLIBErrorGet());
        return -1;
    }
    // The index comes from the list head, which is the last glob match because of the reverse
    // push; an empty list or a path that is not "/dev/sdXn" gives -1.
    info.disk_index = info.disks ? slib::raid::disk_index(info.disks->path) : -1;

    KIVO_RAID_SYNC sync{};
    if (KIVORaidRebuildStatusGet(fd, &sync) < 0)
        return -1;
    info.sync_state = sync.state;
    info.sync_value1 = sync.value1;
    info.sync_value2 = sync.value2;

    // The status needs both the array information and the member states, so it is decided last.
    if (KIVORaidDecideStatus(&array, info.disks, &info.status) < 0) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to decide raid status for /dev/md%d, errno=0X%X", info.md_num,
                    SLIBErrorGet());
        return -1;
    }
    return 1;
}

}  // namespace

extern "C" int KIVORaidInfoGet(const char *path, KIVO_RAID_INFO **out)
{
    if (!path || !out) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const int md = slib::raid::md_number_of(path, SLIB_SOURCE, __LINE__);
    if (md < 0)
        return -1;
    // calloc zeroes every field, so disks is null until the member list is read.
    InfoPtr info(static_cast<KIVO_RAID_INFO *>(std::calloc(1, sizeof(KIVO_RAID_INFO))));
    if (!info) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to calloc, errno=%m");
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    info->md_num = md;
    // -1 means no disk index until a member sets one.
    info->disk_index = -1;
    // The path is copied with snprintf, which truncates to the field's size.
    std::snprintf(info->path, sizeof(info->path), "%s", path);

    slib::Fd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to open %s, errno=%m", path);
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    // The result is -1, 0 or 1; on anything but 1, InfoPtr frees the partly filled record.
    int result = fill_from_device(*info, fd.get());
    if (result == 1)
        *out = info.release();
    return result;
}
