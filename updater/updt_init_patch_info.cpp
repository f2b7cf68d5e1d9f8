/*
 * Ignores its arguments and returns -1 for every call.
 */
#include "flash.h"

extern "C" int UPDTInitPatchInfo(const FIS_DIR_ENTRY *, int)
{
    return -1;
}
