#include <sdk/mtd.h>

extern "C" int KIVOMTDGetDeviceInfo(const char *, void *, int)
{
    return -1;
}
