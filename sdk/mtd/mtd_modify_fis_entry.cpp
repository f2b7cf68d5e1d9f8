#include <sdk/mtd.h>

extern "C" int KIVOMTDModifyFISEntry(const char *, const KIVO_FIS_ENTRY_UPDATE *)
{
    return -1;
}
