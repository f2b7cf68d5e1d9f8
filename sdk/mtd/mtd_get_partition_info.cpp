#include <sdk/mtd.h>

extern "C" int KIVOMTDGetPartitionInfo(const char *, void *, int, int *)
{
    return -1;
}
