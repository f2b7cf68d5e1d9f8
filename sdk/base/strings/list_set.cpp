#include <cstring>
#include <optional>
#include <string>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/strlist.h>

#include "strlist_block.h"

namespace {

// Where the item with this text offset stands after re-sorting.
int index_of_offset(const SLIBSTRLIST *list, uint32_t offset)
{
    for (uint32_t i = 0; i < list->count; ++i) {
        if (list->items[i] == offset)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

extern "C" int SLIBSzListSet(SLIBSTRLIST **pp, int index, const char *s)
{
    if (!pp || !*pp || !s || index < 0 || static_cast<uint32_t>(index) >= (*pp)->count) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        std::string own_copy;
        s = slib::strlist::stable_text(*pp, s, own_copy);
        const auto at = static_cast<uint32_t>(index);
        const size_t length = strlen(s);
        char *old = slib::strlist::text_at(*pp, (*pp)->items[at]);
        // Measured within the block: a damaged text may run to its end unterminated.
        const std::optional<size_t> old_length = slib::strlist::text_length(*pp, (*pp)->items[at]);
        // A placeholder's byte is the shared empty string: an empty text set there needs its own.
        if (old_length && length <= *old_length && !slib::strlist::is_hole(*pp, at)) {
            memcpy(old, s, length + 1);
        } else {
            // Too little room left: grow the block as an insertion would.
            if (!slib::strlist::reserve(pp, slib::strlist::text_room(length)))
                return -1;
            SLIBSTRLIST *list = *pp;
            list->items[at] = slib::strlist::store(list, s, length);
            list->free -= static_cast<uint32_t>(length + 1);
        }
        SLIBSTRLIST *list = *pp;
        const uint32_t order = slib::strlist::order_of(list->sort);
        if (order == SLIB_LIST_UNSORTED)
            return index;
        const uint32_t offset = list->items[at];
        slib::strlist::sort(list, order);
        return index_of_offset(list, offset);
    });
}
