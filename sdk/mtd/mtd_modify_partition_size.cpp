#include <sdk/mtd.h>

extern "C" int KIVOMTDModifyPartitionSize(const char *, uint32_t, uint32_t)
{
    return -1;
}
