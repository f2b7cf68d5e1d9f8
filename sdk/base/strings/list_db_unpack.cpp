#include <cstdlib>
#include <cstring>

#include <sdk/error.h>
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

} // namespace

extern "C" SLIBSTRLIST *KIVOListDBUnpack(const void *packed, int size)
{
    if (!packed || size < SLIB_LIST_MIN_SIZE || static_cast<uint32_t>(size) > slib::strlist::max_size) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    const auto bytes = static_cast<uint32_t>(size);
    auto *list = static_cast<SLIBSTRLIST *>(malloc(bytes));
    if (!list) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    memcpy(list, packed, bytes);
    const uint32_t count = slib::strlist::little_endian(list->count);
    const uint64_t item_end = SLIB_LIST_HEADER_SIZE + uint64_t{SLIB_LIST_ITEM_SIZE} * count;
    slib::strlist::swap_to_packed_order(list, item_end <= bytes ? count : 0);
    if (!well_formed(list, bytes)) {
        free(list);
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    return list;
}
