/*
 * Frees a VG list node by node, freeing each record with LVMVgInfoFree. Null is treated as an
 * empty list.
 */
#include <cstdlib>

#include "vgsmith.h"

extern "C" void LVMVgListFree(LVMVgList *list)
{
    while (list) {
        LVMVgList *next = list->next;
        LVMVgInfoFree(list->vg);
        free(list);
        list = next;
    }
}
