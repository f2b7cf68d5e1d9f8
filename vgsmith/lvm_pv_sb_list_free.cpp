/*
 * Frees each element of a PV record list together with its record; null counts as an empty list.
 */
#include <cstdlib>

#include "vgsmith.h"

extern "C" void LVMPvSbListFree(LVMPvSbList *list)
{
    while (list) {
        LVMPvSbList *next = list->next;
        free(list->sb);
        free(list);
        list = next;
    }
}
