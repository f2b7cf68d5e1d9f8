/*
 * Pushes disk onto the head of *list, with disk->next taking the old head; a null argument gives
 * -1 with ERR_BAD_PARAMETER.
 */
#include <sdk/error.h>
#include <sdk/raid.h>

extern "C" int KIVORaidDiskListPush(KIVO_RAID_DISK **list, KIVO_RAID_DISK *disk)
{
    if (!list || !disk) {
        SLIB_LOG_AT(LOG_DEBUG, "parameter error");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    disk->next = *list;
    *list = disk;
    return 0;
}
