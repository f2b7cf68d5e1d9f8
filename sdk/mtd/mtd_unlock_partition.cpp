#include <sdk/mtd.h>

extern "C" int KIVOMTDUnlockPartition(const char *)
{
    return -1;
}
