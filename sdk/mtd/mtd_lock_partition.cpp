#include <sdk/mtd.h>

extern "C" int KIVOMTDLockPartition(const char *)
{
    return -1;
}
