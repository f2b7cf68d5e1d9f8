/*
 * Counts the keys in use and, when pp is given, pushes each key's text onto that list.
 */
#include <sdk/error.h>
#include <sdk/strhash.h>

#include "strhash_block.h"

extern "C" int SLIBSzHashEnumKey(const SLIBSTRHASH *hash, SLIBSTRLIST **pp)
{
    if (!hash) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    int keys = 0;
    // A table with no used keys skips the scan and returns 0.
    for (uint32_t i = 0; i < hash->slots && hash->used > 0; ++i) {
        const SLIBSTRHASHSLOT &slot = hash->slot[i];
        if (!slib::strhash::in_use(slot))
            continue;
        ++keys;
        // On a failed push, -1 is returned and the keys pushed so far stay in the list.
        if (pp && SLIBSzListPush(pp, slib::strhash::text_at(hash, slot.key)) < 0)
            return -1;
    }
    return keys;
}
