#include <sdk/mtd.h>

extern "C" int KIVOMTDErasePartition(const char *)
{
    return -1;
}
