#include "flash.h"

extern "C" int UPDTDoPatch(const FIS_DIR_ENTRY *, int)
{
    return -1;
}
