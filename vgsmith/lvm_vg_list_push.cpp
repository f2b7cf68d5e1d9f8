/*
 * Prepends a new node that holds the record pointer, so the newest push becomes the head. The node
 * stores the pointer, not a copy. If allocation fails, the caller still owns the record.
 */
#include <cstdlib>

#include "lvm_internal.h"

extern "C" int LVMVgListPush(LVMVgList **head, LVMVgInfo *record)
{
    if (!head || !record) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    auto *element = static_cast<LVMVgList *>(calloc(1, sizeof(LVMVgList)));
    if (!element) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to calloc, errno=%m");
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    element->vg = record;
    element->next = *head;
    *head = element;
    return 0;
}
