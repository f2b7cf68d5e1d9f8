/*
 * Removes hole items while keeping order, and returns their item slots to free space.
 */
#include <sdk/error.h>
#include <sdk/strlist.h>

#include "strlist_block.h"

extern "C" void SLIBSzListCompact(SLIBSTRLIST *list)
{
    if (!list) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return;
    }
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list->count; ++i) {
        if (!slib::strlist::is_hole(list, i))
            list->items[kept++] = list->items[i];
    }
    // Five items with two holes leave three, and free grows by two item sizes. The bytes of texts
    // are not reclaimed.
    list->free += (list->count - kept) * SLIB_LIST_ITEM_SIZE;
    list->count = kept;
}
