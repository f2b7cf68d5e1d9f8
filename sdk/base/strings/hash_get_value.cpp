/*
 * Returns the value text stored in the hash block for key, or null when the key is absent or an
 * argument is null.
 */
#include <sdk/strhash.h>

#include "strhash_block.h"

extern "C" const char *SzSLIBSzHashGetValue(const SLIBSTRHASH *hash, const char *key)
{
    if (!hash || !key)
        return nullptr;
    const int slot = slib::strhash::lookup(hash, key);
    return slot < 0 ? nullptr : slib::strhash::text_at(hash, hash->slot[slot].value);
}
