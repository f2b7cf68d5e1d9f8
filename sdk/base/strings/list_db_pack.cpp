#include <cstdlib>
#include <cstring>

#include <sdk/error.h>
#include <sdk/strlist.h>

#include "strlist_block.h"

extern "C" void *KIVOListDBPack(const SLIBSTRLIST *list, int size)
{
    // The block already holds offsets, so packing is a copy in little-endian order.
    if (!list || size <= 0 || static_cast<uint32_t>(size) != list->size) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    auto *packed = static_cast<SLIBSTRLIST *>(malloc(list->size));
    if (!packed) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    memcpy(packed, list, list->size);
    slib::strlist::swap_to_packed_order(packed, list->count);
    return packed;
}
