/*
 * Inserts a copy of a string into a list block, growing the block first when it lacks room, then
 * storing the text in the string area and placing its offset in the item array. An unsorted list
 * takes the requested index, and an index past the end fills the gap with placeholders. A sorted
 * list ignores the index and puts the text where binary search puts it.
 */
#include <cstring>
#include <string>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/strlist.h>

#include "strlist_block.h"

namespace {

uint32_t insertion_index(const SLIBSTRLIST *list, const char *s, int index)
{
    const uint32_t order = slib::strlist::order_of(list->sort);
    if (order == SLIB_LIST_UNSORTED)
        return static_cast<uint32_t>(index);
    const int found = slib::strlist::search(list, s, order);
    // search gives a match's index, or the complement of the insertion point on a miss, so -3
    // becomes 2. A duplicate goes in at its twin's position.
    return static_cast<uint32_t>(found >= 0 ? found : ~found);
}

void place_item(SLIBSTRLIST *list, uint32_t index, uint32_t offset)
{
    if (index < list->count) {
        memmove(&list->items[index + 1], &list->items[index],
                (list->count - index) * sizeof list->items[0]);
        list->count += 1;
    } else {
        // Slots between the old end and index point at the shared empty string: count 2 with index
        // 4 fills slots 2 and 3.
        for (uint32_t i = list->count; i < index; ++i)
            list->items[i] = list->empty;
        list->count = index + 1;
    }
    list->items[index] = offset;
}

} // namespace

extern "C" int SLIBSzListInsert(SLIBSTRLIST **pp, int index, const char *s)
{
    if (!pp || !*pp || !s || index < 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        std::string own_copy;
        // Text lying inside the block is copied out first, because reserve may replace the block
        // and leave s pointing into the old one.
        s = slib::strlist::stable_text(*pp, s, own_copy);
        const size_t length = strlen(s);
        const uint32_t at = insertion_index(*pp, s, index);
        const uint32_t count = (*pp)->count;
        // Counts the item slots added, padding included: count 3 with at 5 adds slots 3, 4 and 5,
        // so three.
        const uint64_t new_items = at < count ? 1 : uint64_t{at} - count + 1;
        const uint64_t item_bytes = SLIB_LIST_ITEM_SIZE * new_items;
        const uint64_t needed = length + 1 + item_bytes;
        if (needed > slib::strlist::max_size) {
            SLIB_ERR(ERR_OUT_OF_MEMORY);
            return -1;
        }
        if (!slib::strlist::reserve(pp, item_bytes + slib::strlist::text_room(length)))
            return -1;
        SLIBSTRLIST *list = *pp;
        place_item(list, at, slib::strlist::store(list, s, length));
        // Takes the text's bytes and the new slots from free; store takes any extra byte itself.
        list->free -= static_cast<uint32_t>(needed);
        return static_cast<int>(at);
    });
}
