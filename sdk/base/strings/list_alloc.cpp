/*
 * Allocates a zeroed string list block of the requested byte size, raised to the minimum, and sets
 * it up unsorted.
 */
#include <cstdlib>

#include <sdk/error.h>
#include <sdk/strlist.h>

#include "strlist_block.h"

extern "C" SLIBSTRLIST *PslSLIBSzListAlloc(int size)
{
    // Sizes below the minimum, negatives included, take the minimum, so the cast never sees a
    // negative value.
    const uint32_t bytes = static_cast<uint32_t>(size < SLIB_LIST_MIN_SIZE ? int{SLIB_LIST_MIN_SIZE} : size);
    // Sizes above max_size fail with an out-of-memory error before allocation.
    if (bytes > slib::strlist::max_size) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // Zeroed, so the packed form carries no stale heap bytes.
    auto *list = static_cast<SLIBSTRLIST *>(calloc(1, bytes));
    if (!list) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    slib::strlist::init(list, bytes, SLIB_LIST_UNSORTED);
    return list;
}
