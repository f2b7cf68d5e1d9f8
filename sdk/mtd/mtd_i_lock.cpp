#include <sdk/mtd.h>

extern "C" int KIVOMTDILock(const char *, int)
{
    return -1;
}
