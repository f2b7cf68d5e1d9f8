/*
 * Sets a list's sort mode, and sorts the items when an unsorted list is given a sorted order.
 */
#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/strlist.h>

#include "strlist_block.h"

extern "C" void SLIBSzListSortItems(SLIBSTRLIST *list, int mode)
{
    if (!list) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return;
    }
    const auto wanted = static_cast<uint32_t>(mode);
    const uint32_t order = slib::strlist::order_of(wanted);
    // Only an unsorted list is sorted; switching between sorted modes keeps the order.
    if (list->sort == SLIB_LIST_UNSORTED && order != SLIB_LIST_UNSORTED) {
        SLIBSzListCompact(list);
        // If sorting fails, the function returns before the mode is stored, so the list is never
        // marked sorted while its items are unsorted.
        if (!SLIB_NO_THROW(false, [&] {
                slib::strlist::sort(list, order);
                return true;
            }))
            return;
    }
    // A mode whose order is unsorted only changes the mark.
    list->sort = wanted;
}
