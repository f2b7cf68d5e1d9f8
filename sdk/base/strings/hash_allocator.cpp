#include <sdk/error.h>
#include <sdk/strhash.h>

#include "strhash_block.h"

extern "C" SLIBSTRHASH *SLIBSzHashAllocator(int slots, int area)
{
    // A table without slots has nowhere to hash to.
    if (slots < 1 || area < 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    return slib::strhash::create(static_cast<uint64_t>(slots), static_cast<uint64_t>(area));
}
