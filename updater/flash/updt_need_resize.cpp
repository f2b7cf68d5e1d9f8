/*
 * Reports 1 when any plan row has a negative balance, and 0 for a null plan or when no row does.
 */
#include "flash/flash.h"

extern "C" int UPDTNeedResize(const UPDT_PATCH_INFO *plan, int rows)
{
    if (plan == nullptr)
        return 0;
    for (int i = 0; i < rows; ++i) {
        if (plan[i].balance < 0)
            return 1;
    }
    return 0;
}
