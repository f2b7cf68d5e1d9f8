#include <sdk/error.h>
#include <sdk/raid.h>

namespace {

/* Members an array of this level may lose and still serve its data. Counted wide: the slot
 * count comes from the kernel or a state file and may be anything. */
long long tolerated_missing(const mdu_array_info_t &info)
{
    switch (info.level) {
    case 1: return static_cast<long long>(info.raid_disks) - 1;
    case 5: return 1;
    case 6: return 2;
    default: return 0;
    }
}

}  // namespace

extern "C" int KIVORaidDecideStatus(const mdu_array_info_t *info, const KIVO_RAID_DISK *list, int *out)
{
    if (!info || !out) {
        SLIB_LOG_AT(LOG_DEBUG, "parameter error");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    int members = 0;
    int active = 0;
    int errors = 0;
    for (const KIVO_RAID_DISK *disk = list; disk; disk = disk->next) {
        ++members;
        if (disk->status == KIVO_RAID_DISK_IN_SYNC)
            ++active;
        else if (disk->status == KIVO_RAID_DISK_ERROR)
            ++errors;
    }
    const long long missing = static_cast<long long>(info->raid_disks) - active;
    if (errors > 0 || members == 0)
        *out = KIVO_RAID_STATUS_CRASHED;
    else if (missing <= 0)
        *out = KIVO_RAID_STATUS_NORMAL;
    else if (missing <= tolerated_missing(*info))
        *out = KIVO_RAID_STATUS_DEGRADED;
    else
        *out = KIVO_RAID_STATUS_CRASHED;
    return 0;
}
