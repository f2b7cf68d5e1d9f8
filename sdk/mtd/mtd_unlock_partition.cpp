/*
 * Unlocks the whole MTD partition through KIVOMTDILock with lock set to 0.
 */
#include <sdk/mtd.h>

extern "C" int KIVOMTDUnlockPartition(const char *device)
{
    return KIVOMTDILock(device, 0);
}
