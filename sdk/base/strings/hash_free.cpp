/*
 * Frees a hash held in one block; free accepts null.
 */
#include <cstdlib>

#include <sdk/strhash.h>

extern "C" void SLIBSzHashFree(SLIBSTRHASH *hash)
{
    free(hash);
}
