/*
 * Keeps a string list in one block: a header, then an array of item offsets, then texts stored
 * downward from the end of the block. The last byte holds a shared empty string, and items
 * pointing at it are placeholders, which scans and copy sizing skip. These routines compare,
 * search and sort items, grow the block, store and measure texts, and check whether a pointer lies
 * inside the block.
 */
#include "strlist_block.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

#include <sdk/error.h>

#include <sdk/internal/unicode_text.h>

namespace slib::strlist {

void init(SLIBSTRLIST *list, uint32_t size, uint32_t sort_mode)
{
    list->size = size;
    list->count = 0;
    list->free = size - SLIB_LIST_HEADER_SIZE;
    list->sort = sort_mode;
    list->strings = size;
    // strings starts at size, so the first text stored lands just below the shared empty string.
    list->empty = size - 1;
    text_at(list, list->empty)[0] = '\0';
}

int compare(uint32_t order, const char *a, const char *b)
{
    if (order == SLIB_LIST_SORT_NOCASE)
        return unicode::compare_keys(unicode::caseless_key(a), unicode::caseless_key(b));
    const int result = strcmp(a, b);
    // strcmp's result is reduced to -1, 0 or 1.
    return (result > 0) - (result < 0);
}

int search(const SLIBSTRLIST *list, const char *key, uint32_t order)
{
    int lo = 0;
    int hi = static_cast<int>(list->count) - 1;
    const bool nocase = order == SLIB_LIST_SORT_NOCASE;
    // The key's caseless form is built once, not at every step.
    const unicode::CaselessKey key_nocase = nocase ? unicode::caseless_key(key) : unicode::CaselessKey{};
    while (hi >= lo) {
        const int mid = lo + (hi - lo) / 2;
        const char *item = item_text(list, static_cast<uint32_t>(mid));
        const int result = nocase ? unicode::compare_keys(key_nocase, unicode::caseless_key(item))
                                  : compare(order, key, item);
        if (result < 0)
            hi = mid - 1;
        else if (result > 0)
            lo = mid + 1;
        else
            return mid;
    }
    // A miss returns the complement of the insertion point: items b, d and key c end with lo 1 and
    // return -2, which insertion_index turns back into 1.
    return ~lo;
}

int scan(const SLIBSTRLIST *list, const char *key, uint32_t order)
{
    const bool nocase = order == SLIB_LIST_SORT_NOCASE;
    const unicode::CaselessKey key_nocase = nocase ? unicode::caseless_key(key) : unicode::CaselessKey{};
    for (uint32_t i = 0; i < list->count; ++i) {
        // Placeholders hold the shared empty text, so they are skipped.
        if (is_hole(list, i))
            continue;
        const char *item = item_text(list, i);
        const bool equal = nocase ? unicode::compare_keys(key_nocase, unicode::caseless_key(item)) == 0
                                  : strcmp(key, item) == 0;
        if (equal)
            return static_cast<int>(i);
    }
    return -1;
}

void sort(SLIBSTRLIST *list, uint32_t order)
{
    uint32_t *items = list->items;
    const uint32_t count = list->count;
    if (order != SLIB_LIST_SORT_NOCASE) {
        // Any order other than caseless sorts by strcmp; std::sort is not stable, so equal texts
        // may change places.
        std::sort(items, items + count, [list](uint32_t a, uint32_t b) {
            return strcmp(text_at(list, a), text_at(list, b)) < 0;
        });
        return;
    }
    // One collation key per item instead of one per comparison.
    std::vector<unicode::CaselessKey> keys(count);
    for (uint32_t i = 0; i < count; ++i)
        keys[i] = unicode::caseless_key(item_text(list, i));
    // A permutation of indices is sorted over the keys and then applied to the offsets through a
    // temporary copy.
    std::vector<uint32_t> order_of_items(count);
    std::iota(order_of_items.begin(), order_of_items.end(), 0u);
    std::sort(order_of_items.begin(), order_of_items.end(), [&keys](uint32_t a, uint32_t b) {
        return unicode::compare_keys(keys[a], keys[b]) < 0;
    });
    std::vector<uint32_t> sorted(count);
    for (uint32_t i = 0; i < count; ++i)
        sorted[i] = items[order_of_items[i]];
    std::copy(sorted.begin(), sorted.end(), items);
}

bool reserve(SLIBSTRLIST **pp, uint64_t needed)
{
    // Each successful expansion replaces *pp, so on failure *pp holds the last block obtained.
    while ((*pp)->free < needed) {
        SLIBSTRLIST *grown = SLIBSzListExpand(*pp);
        if (!grown)
            return false;
        *pp = grown;
    }
    return true;
}

std::optional<size_t> text_length(const SLIBSTRLIST *list, uint32_t offset)
{
    if (offset >= list->size)
        return std::nullopt;
    const char *text = text_at(list, offset);
    // The search stops at the end of the block, so an unterminated text yields no length instead
    // of a read past the block.
    const void *end = memchr(text, '\0', list->size - offset);
    if (!end)
        return std::nullopt;
    return static_cast<size_t>(static_cast<const char *>(end) - text);
}

std::optional<uint64_t> copy_room(const SLIBSTRLIST *list)
{
    // Adds the header, the item slots and the text room of each non-placeholder item, giving the
    // size of a copy that holds only live texts.
    uint64_t room = SLIB_LIST_HEADER_SIZE + uint64_t{SLIB_LIST_ITEM_SIZE} * list->count;
    if (room > list->size)
        return std::nullopt;
    for (uint32_t i = 0; i < list->count; ++i) {
        if (is_hole(list, i))
            continue;
        const std::optional<size_t> length = text_length(list, list->items[i]);
        if (!length)
            return std::nullopt;
        room += text_room(*length);
    }
    return room;
}

uint32_t store(SLIBSTRLIST *list, const char *text, size_t length)
{
    // free is not lowered here by length + 1, since callers take that themselves; only the extra
    // byte below is taken here.
    list->strings -= static_cast<uint32_t>(length + 1);
    // An empty text stored first would land on the shared empty string and
    // be taken for a placeholder; give it a byte of its own.
    if (length == 0 && list->strings == list->empty) {
        list->strings -= 1;
        list->free -= 1;
    }
    memcpy(text_at(list, list->strings), text, length + 1);
    return list->strings;
}

void swap_to_packed_order(SLIBSTRLIST *list, uint32_t count)
{
    // Little-endian hosts already have the packed order; other hosts convert each header field and
    // the first count offsets.
    if constexpr (std::endian::native == std::endian::little)
        return;
    for (uint32_t *field : {&list->size, &list->count, &list->free, &list->sort, &list->strings,
                            &list->empty})
        *field = little_endian(*field);
    for (uint32_t i = 0; i < count; ++i)
        list->items[i] = little_endian(list->items[i]);
}

bool inside(const SLIBSTRLIST *list, const char *text)
{
    const auto *begin = reinterpret_cast<const char *>(list);
    std::less<const char *> before;
    return !before(text, begin) && before(text, begin + list->size);
}

const char *stable_text(const SLIBSTRLIST *list, const char *text, std::string &own_copy)
{
    if (!inside(list, text))
        return text;
    // The copy keeps the text readable after growth moves the block.
    own_copy = text;
    return own_copy.c_str();
}

} // namespace slib::strlist
