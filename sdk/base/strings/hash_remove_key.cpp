#include <sdk/strhash.h>

#include "strhash_block.h"

extern "C" const char *SzSLIBSzHashRemoveKey(SLIBSTRHASH *hash, const char *key)
{
    if (!hash || !key)
        return nullptr;
    const int slot = slib::strhash::lookup(hash, key);
    if (slot < 0)
        return nullptr;
    // The value stays set: it marks the slot deleted, so later probes pass over it.
    hash->slot[slot].key = 0;
    hash->used -= 1;
    return slib::strhash::text_at(hash, hash->slot[slot].value);
}
