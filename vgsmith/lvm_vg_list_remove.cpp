/*
 * Unlinks and frees the first node whose VG name equals name, freeing its record too. Walking by
 * pointer-to-link lets the head be removed like any other node. Returns 0 whether or not a match
 * was found.
 */
#include <cstdlib>
#include <cstring>

#include "lvm_internal.h"

extern "C" int LVMVgListRemove(LVMVgList **head, const char *name)
{
    if (!head || !name) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    for (LVMVgList **link = head; *link; link = &(*link)->next) {
        LVMVgList *element = *link;
        if (element->vg && std::strcmp(element->vg->name, name) == 0) {
            *link = element->next;
            LVMVgInfoFree(element->vg);
            free(element);
            break;
        }
    }
    return 0;
}
