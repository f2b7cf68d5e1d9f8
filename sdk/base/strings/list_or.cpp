/*
 * Unites two string lists, either into the first list or, with SLIB_LIST_OR_NEW, into a new list.
 * A text present in both lists is taken from only one of them. unite picks one of four routines
 * according to which lists are sorted, and two sorted lists must share one order. When the first
 * list is sorted and changed in place, the items are appended and the list is then sorted again. A
 * list united with itself is copied first, so the side being read stays fixed while the other
 * grows.
 */
#include <cstdlib>
#include <cstring>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/strlist.h>

#include "strlist_block.h"

namespace {

using slib::strlist::item_text;
using slib::strlist::order_of;

// The copy of a list united with itself is a plain block of the list's bytes.
using ListPtr = slib::Malloced<SLIBSTRLIST>;

// Searched as the list's own find does: binary search when sorted, else a scan.
bool holds(const SLIBSTRLIST *list, const char *s, uint32_t order)
{
    // A sorted list is searched in its own order, whatever order is passed; order only governs the
    // scan of an unsorted list.
    if (order_of(list->sort) != SLIB_LIST_UNSORTED)
        return slib::strlist::search(list, s, order_of(list->sort)) >= 0;
    return slib::strlist::scan(list, s, order) >= 0;
}

bool push(SLIBSTRLIST **pp, const char *s)
{
    return SLIBSzListPush(pp, s) >= 0;
}

bool push_all(SLIBSTRLIST **pp, const SLIBSTRLIST *from)
{
    for (uint32_t i = 0; i < from->count; ++i) {
        // Placeholders are skipped, so padding slots are not pushed.
        if (!slib::strlist::is_hole(from, i) && !push(pp, item_text(from, i)))
            return false;
    }
    return true;
}

// Both unsorted: A's items, then B's items that A does not hold.
bool union_unsorted(SLIBSTRLIST **a, const SLIBSTRLIST *b, SLIBSTRLIST **fresh)
{
    if (fresh && !push_all(fresh, *a))
        return false;
    SLIBSTRLIST **target = fresh ? fresh : a;
    for (uint32_t j = 0; j < b->count; ++j) {
        if (slib::strlist::is_hole(b, j))
            continue;
        const char *text = item_text(b, j);
        // In place, target is *a, so texts already pushed from B are seen by later checks; into a
        // fresh list only A's own items are checked.
        if (!holds(*a, text, SLIB_LIST_SORT_CASE) && !push(target, text))
            return false;
    }
    return true;
}

// A unsorted, B sorted: B's items and A's items that B does not hold.
bool union_into_sorted(SLIBSTRLIST **a, const SLIBSTRLIST *b, SLIBSTRLIST **fresh)
{
    const uint32_t order = order_of(b->sort);
    const uint32_t held = (*a)->count;
    // Into a fresh list B comes first and A's remaining items follow; in place, B is appended
    // after A and A's copies of B's texts are then removed.
    if (!push_all(fresh ? fresh : a, b))
        return false;
    if (fresh) {
        for (uint32_t i = 0; i < held; ++i) {
            const char *text = item_text(*a, i);
            if (!slib::strlist::is_hole(*a, i) && !holds(b, text, order) && !push(fresh, text))
                return false;
        }
        return true;
    }
    // Walks A's original items from the back, so each removal only shifts items already visited
    // and the appended B items.
    for (uint32_t i = held; i-- > 0;) {
        if (holds(b, item_text(*a, i), order))
            SzSLIBSzListRemove(*a, static_cast<int>(i));
    }
    return true;
}

// A sorted, B unsorted: A's items and B's items not yet in the result.
bool union_from_sorted(SLIBSTRLIST **a, const SLIBSTRLIST *b, SLIBSTRLIST **fresh)
{
    const uint32_t mode = (*a)->sort;
    const uint32_t order = order_of(mode);
    SLIBSTRLIST **target = fresh ? fresh : a;
    // In place the mark is cleared because SLIBSzListSortItems sorts only a list marked unsorted:
    // texts are appended, holds scans them in the list's order, and the last call sorts everything
    // into place.
    if (fresh) {
        if (!push_all(fresh, *a))
            return false;
    } else {
        (*a)->sort = SLIB_LIST_UNSORTED;
    }
    for (uint32_t j = 0; j < b->count; ++j) {
        if (slib::strlist::is_hole(b, j))
            continue;
        const char *text = item_text(b, j);
        if (!holds(*target, text, order) && !push(target, text))
            return false;
    }
    if (!fresh)
        SLIBSzListSortItems(*a, static_cast<int>(mode));
    return true;
}

// Both sorted alike: a merge that takes equal items once, from A.
bool union_sorted(SLIBSTRLIST **a, const SLIBSTRLIST *b, SLIBSTRLIST **fresh)
{
    const uint32_t mode = (*a)->sort;
    const uint32_t order = order_of(mode);
    SLIBSTRLIST **target = fresh ? fresh : a;
    // Marked unsorted so that pushes append rather than search for a position.
    if (!fresh)
        (*a)->sort = SLIB_LIST_UNSORTED;
    const uint32_t held = (*a)->count;
    uint32_t i = 0;
    uint32_t j = 0;
    // A = [a, c] and B = [b, c] pushes a, then b, then c once, because a tie advances both sides.
    // An exhausted side counts as larger, so the other side drains.
    while (i < held || j < b->count) {
        int order_ab = 0;
        if (i == held)
            order_ab = 1;
        else if (j == b->count)
            order_ab = -1;
        else
            order_ab = slib::strlist::compare(order, item_text(*a, i), item_text(b, j));
        if (order_ab <= 0) {
            // In place, A's items already stand in *a, so only B's items are appended; into a
            // fresh list both sides are pushed.
            if (fresh && !push(fresh, item_text(*a, i)))
                return false;
            ++i;
            j += order_ab == 0 ? 1 : 0;
        } else {
            if (!push(target, item_text(b, j)))
                return false;
            ++j;
        }
    }
    SLIBSTRLIST *result = *target;
    // Appending breaks the order, so the result is marked unsorted and sorted again by mode.
    result->sort = SLIB_LIST_UNSORTED;
    SLIBSzListSortItems(result, static_cast<int>(mode));
    return true;
}

bool unite(SLIBSTRLIST **a, const SLIBSTRLIST *b, SLIBSTRLIST **fresh)
{
    const bool a_sorted = order_of((*a)->sort) != SLIB_LIST_UNSORTED;
    const bool b_sorted = order_of(b->sort) != SLIB_LIST_UNSORTED;
    if (a_sorted && b_sorted)
        return union_sorted(a, b, fresh);
    if (a_sorted)
        return union_from_sorted(a, b, fresh);
    if (b_sorted)
        return union_into_sorted(a, b, fresh);
    return union_unsorted(a, b, fresh);
}

SLIBSTRLIST *union_into_new(SLIBSTRLIST **pp, const SLIBSTRLIST *other)
{
    // Each list's size minus its free bytes, summed, sizes the new block.
    const uint64_t used = uint64_t{(*pp)->size - (*pp)->free} + (other->size - other->free);
    if (used > slib::strlist::max_size) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    SLIBSTRLIST *result = PslSLIBSzListAlloc(static_cast<int>(used));
    if (!result)
        return nullptr;
    // On failure the new list is freed and null returned; A is only read in this mode.
    const bool united = SLIB_NO_THROW(false, [&] { return unite(pp, other, &result); });
    if (!united) {
        SLIBSzListFree(result);
        return nullptr;
    }
    return result;
}

} // namespace

extern "C" SLIBSTRLIST *PslSLIBSzListOr(SLIBSTRLIST **pp, const SLIBSTRLIST *other, int flags)
{
    if (!pp || !*pp || !other) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    const uint32_t order_a = order_of((*pp)->sort);
    const uint32_t order_b = order_of(other->sort);
    // Two sorted lists must share one order; either list may be unsorted.
    if (order_a != SLIB_LIST_UNSORTED && order_b != SLIB_LIST_UNSORTED && order_a != order_b) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    return SLIB_NO_THROW(static_cast<SLIBSTRLIST *>(nullptr), [&]() -> SLIBSTRLIST * {
        // A list united with itself would move under its own reader: read a copy.
        ListPtr copy;
        if (other == *pp) {
            // The copy holds the raw block bytes, so its item offsets still resolve inside it.
            copy.reset(static_cast<SLIBSTRLIST *>(malloc(other->size)));
            if (!copy) {
                SLIB_ERR(ERR_OUT_OF_MEMORY);
                return nullptr;
            }
            memcpy(copy.get(), other, other->size);
            other = copy.get();
        }
        // Otherwise *pp itself is united, and may move as it grows, and is returned.
        if (flags & SLIB_LIST_OR_NEW)
            return union_into_new(pp, other);
        SLIBSzListCompact(*pp);
        return unite(pp, other, nullptr) ? *pp : nullptr;
    });
}
