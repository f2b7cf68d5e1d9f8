/*
 * Frees a VG record: each PV, each list node, then the record itself. A null record is ignored.
 */
#include <cstdlib>

#include "vgsmith.h"

extern "C" void LVMVgInfoFree(LVMVgInfo *record)
{
    if (!record)
        return;
    LVMPvList *element = record->pv_list;
    while (element) {
        LVMPvList *next = element->next;
        free(element->pv);
        free(element);
        element = next;
    }
    free(record);
}
