/*
 * Prepends a copy of a PV record to a list. Both the element and the LVMPv are newly allocated, so
 * the caller keeps record and the list owns the copy.
 */
#include <cstdlib>

#include "lvm_internal.h"

extern "C" int LVMPvListPush(LVMPvList **head, const LVMPv *record)
{
    if (!head || !record) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    auto *element = static_cast<LVMPvList *>(calloc(1, sizeof(LVMPvList)));
    auto *copy = element ? static_cast<LVMPv *>(calloc(1, sizeof(LVMPv))) : nullptr;
    // If either allocation fails, *head is left untouched and whatever was allocated is freed.
    if (!copy) {
        free(element);
        SLIB_LOG_AT(LOG_DEBUG, "Failed to calloc, errno=%m");
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    copy->status = record->status;
    vgsmith::CopyField(copy->path, sizeof(copy->path), record->path);
    element->pv = copy;
    element->next = *head;
    *head = element;
    return 0;
}
