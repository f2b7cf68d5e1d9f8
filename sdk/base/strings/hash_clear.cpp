#include <sdk/error.h>
#include <sdk/strhash.h>

#include "strhash_block.h"

extern "C" SLIBSTRHASH *SLIBSzHashClear(SLIBSTRHASH *hash)
{
    if (!hash) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    // Slots that held entries keep their value and so become deleted slots.
    for (uint32_t i = 0; i < hash->slots; ++i)
        hash->slot[i].key = 0;
    hash->used = 0;
    hash->free = hash->area;
    hash->next = slib::strhash::area_start(hash->slots);
    return hash;
}
