/*
 * Locks the whole MTD partition through KIVOMTDILock with lock set to 1.
 */
#include <sdk/mtd.h>

extern "C" int KIVOMTDLockPartition(const char *device)
{
    return KIVOMTDILock(device, 1);
}
