/*
 * Removes one item from a list by shifting the later offsets down, and returns its text, which
 * stays in the string area.
 */
#include <cstring>

#include <sdk/error.h>
#include <sdk/strlist.h>

#include "strlist_block.h"

extern "C" const char *SzSLIBSzListRemove(SLIBSTRLIST *list, int index)
{
    if (!list || index < 0 || static_cast<uint32_t>(index) >= list->count) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    const auto at = static_cast<uint32_t>(index);
    const uint32_t removed = list->items[at];
    memmove(&list->items[at], &list->items[at + 1], (list->count - at - 1) * sizeof list->items[0]);
    list->count -= 1;
    // Only the item slot is given back to free; the text's bytes are not reclaimed.
    list->free += SLIB_LIST_ITEM_SIZE;
    return slib::strlist::text_at(list, removed);
}
