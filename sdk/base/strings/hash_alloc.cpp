/*
 * Allocates a string hash with default slots and at least the minimum area.
 */
#include <sdk/strhash.h>

extern "C" SLIBSTRHASH *SLIBSzHashAlloc(int size)
{
    return SLIBSzHashAllocator(SLIB_HASH_DEFAULT_SLOTS, size < SLIB_HASH_MIN_AREA ? int{SLIB_HASH_MIN_AREA} : size);
}
