/*
 * Frees each node of a KIVO_RAID_DISK list by following next; a null list is a no-op.
 */
#include <sdk/raid.h>

#include <cstdlib>

extern "C" void KIVORaidDiskListFree(KIVO_RAID_DISK *list)
{
    while (list) {
        KIVO_RAID_DISK *next = list->next;
        std::free(list);
        list = next;
    }
}
