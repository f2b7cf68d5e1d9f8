#include <cstdlib>

#include "lvm_internal.h"

// Prepends a node that holds the record pointer, making it the new head. If allocation fails, the
// caller keeps the record. head is not checked, so it must not be null.
int vgsmith::VgSbListPush(LVMVgSbList **head, LVMVgSb *record)
{
    auto *element = static_cast<LVMVgSbList *>(calloc(1, sizeof(LVMVgSbList)));
    if (!element) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to calloc, errno=%m");
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    element->sb = record;
    element->next = *head;
    *head = element;
    return 0;
}
