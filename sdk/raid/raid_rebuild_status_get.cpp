#include <sdk/error.h>
#include <sdk/kernel.h>
#include <sdk/raid.h>

#include <cerrno>

extern "C" int KIVORaidRebuildStatusGet(int fd, KIVO_RAID_SYNC *out)
{
    if (fd < 0 || !out) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    KernelMdSyncStatus status{};
    if (KernelMdGetSyncStatus(fd, &status) < 0) {
        if (errno == ENODEV) {
            SLIB_ERR(ERR_NO_DEVICE);
            return -1;
        }
        SLIB_LOG_AT(LOG_DEBUG, "Failed to ioctl for sync status, errno=%m");
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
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
