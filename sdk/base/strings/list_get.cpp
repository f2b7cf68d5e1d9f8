/*
 * Returns the text of the item at index, or null with a parameter error when the list is null or
 * the index is outside 0 to count - 1.
 */
#include <sdk/error.h>
#include <sdk/strlist.h>

#include "strlist_block.h"

extern "C" const char *SLIBSzListGet(const SLIBSTRLIST *list, int index)
{
    if (!list || index < 0 || static_cast<uint32_t>(index) >= list->count) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    return slib::strlist::item_text(list, static_cast<uint32_t>(index));
}
