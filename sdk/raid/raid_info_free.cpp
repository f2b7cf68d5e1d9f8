/*
 * Frees a KIVO_RAID_INFO together with its member list; null is ignored.
 */
#include <sdk/raid.h>

#include <cstdlib>

extern "C" void KIVORaidInfoFree(KIVO_RAID_INFO *info)
{
    if (!info)
        return;
    KIVORaidDiskListFree(info->disks);
    std::free(info);
}
