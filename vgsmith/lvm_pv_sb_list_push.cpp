/*
 * Prepends a record to a PV list without copying it; the list takes ownership of record only when
 * the call succeeds.
 */
#include <cstdlib>

#include "lvm_internal.h"

extern "C" int LVMPvSbListPush(LVMPvSbList **head, LVMPvSb *record)
{
    if (!head || !record) {
        SLIB_LOG_AT(LOG_ERR, "Bad parameters");
        return -1;
    }
    auto *element = static_cast<LVMPvSbList *>(calloc(1, sizeof(LVMPvSbList)));
    if (!element) {
        SLIB_LOG_AT(LOG_ERR, "Failed to calloc, errno=%m");
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    element->sb = record;
    element->next = *head;
    *head = element;
    return 0;
}
