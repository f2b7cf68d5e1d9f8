/*
 * Always reports failure (-1) and ignores both arguments.
 */
#include "flash.h"

extern "C" int UPDTRollBack(const FIS_DIR_ENTRY *, int)
{
    return -1;
}
