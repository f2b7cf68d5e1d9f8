#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/strlist.h>

#include "strlist_block.h"

namespace {

// A packed list comes from a record store: every offset must stay inside it.
bool well_formed(const SLIBSTRLIST *list, uint32_t size)
{
    if (list->size != size || list->empty != size - 1 || list->strings > size)
        return false;
    if (slib::strlist::text_at(list, list->empty)[0] != '\0')
        return false;
    const uint64_t item_end = SLIB_LIST_HEADER_SIZE + uint64_t{SLIB_LIST_ITEM_SIZE} * list->count;
    if (item_end > list->strings || list->free > list->strings - item_end)
        return false;
    for (uint32_t i = 0; i < list->count; ++i) {
        const uint32_t item = list->items[i];
        if (item != list->empty && (item < list->strings || item >= size))
            return false;
    }
    return true;
}

// Every stored text has bytes of its own: texts that overlap or are shared
// would each be copied in full when the block is doubled.
bool texts_apart(const SLIBSTRLIST *list)
{
    std::vector<uint32_t> starts;
    starts.reserve(list->count);
    for (uint32_t i = 0; i < list->count; ++i) {
        if (!slib::strlist::is_hole(list, i))
            starts.push_back(list->items[i]);
    }
    std::sort(starts.begin(), starts.end());
    for (size_t i = 1; i < starts.size(); ++i) {
        const uint64_t end = starts[i - 1] + uint64_t{*slib::strlist::text_length(list, starts[i - 1])};
        if (end >= starts[i])
            return false;
    }
    return true;
}

} // namespace

extern "C" SLIBSTRLIST *KIVOListDBUnpack(const void *packed, int size)
{
    if (!packed || size < SLIB_LIST_MIN_SIZE || static_cast<uint32_t>(size) > slib::strlist::max_size) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    return SLIB_NO_THROW(static_cast<SLIBSTRLIST *>(nullptr), [&]() -> SLIBSTRLIST * {
        const auto bytes = static_cast<uint32_t>(size);
        slib::Malloced<SLIBSTRLIST> list(static_cast<SLIBSTRLIST *>(malloc(bytes)));
        if (!list) {
            SLIB_ERR(ERR_OUT_OF_MEMORY);
            return nullptr;
        }
        memcpy(list.get(), packed, bytes);
        const uint32_t count = slib::strlist::little_endian(list->count);
        const uint64_t item_end = SLIB_LIST_HEADER_SIZE + uint64_t{SLIB_LIST_ITEM_SIZE} * count;
        slib::strlist::swap_to_packed_order(list.get(), item_end <= bytes ? count : 0);
        // The last byte is a NUL, so every text inside ends within the block.
        if (!well_formed(list.get(), bytes) || !texts_apart(list.get())) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return nullptr;
        }
        return list.release();
    });
}
