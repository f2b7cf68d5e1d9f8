/*
 * Frees a VG superblock list: for each node its PV path list, then its record, then the node
 * itself.
 */
#include <cstdlib>

#include "vgsmith.h"

extern "C" void LVMVgSbListFree(LVMVgSbList *list)
{
    while (list) {
        LVMVgSbList *next = list->next;
        if (list->sb)
            SLIBSzListFree(list->sb->pv_paths);
        free(list->sb);
        free(list);
        list = next;
    }
}
