/*
 * Reads the resync state of an open md device into KIVO_RAID_SYNC. An inactive device gives none;
 * an active one with a nonzero value1 gives running plus both values; anything else gives no
 * progress.
 */
#include <sdk/error.h>
#include <sdk/kernel.h>
#include <sdk/raid.h>

#include "raid_internal.h"

extern "C" int KIVORaidRebuildStatusGet(int fd, KIVO_RAID_SYNC *out)
{
    if (fd < 0 || !out) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    KernelMdSyncStatus status{};
    if (KernelMdGetSyncStatus(fd, &status) < 0)
        return slib::raid::md_request_failed("sync status", SLIB_SOURCE, __LINE__);
    *out = KIVO_RAID_SYNC{};
    if (!status.active) {
        out->state = KIVO_RAID_SYNC_NONE;
    } else if (status.value1 != 0) {
        out->state = KIVO_RAID_SYNC_RUNNING;
        out->value1 = status.value1;
        out->value2 = status.value2;
    } else {
        out->state = KIVO_RAID_SYNC_NO_PROGRESS;
    }
    return 0;
}
