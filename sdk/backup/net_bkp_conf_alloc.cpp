/*
 * Builds a network backup set record, with its texts in the same block, from key/value pairs.
 */
#include "set_record.h"

using namespace slib::backup;

extern "C" KIVONETBKPCONF *KIVONetBkpConfAlloc(const char *name, const SLIBSTRHASH *pairs)
{
    return SLIB_NO_THROW(static_cast<KIVONETBKPCONF *>(nullptr), [&] {
        return alloc_set_record<KIVONETBKPCONF>(name, pairs, kNetInts, kNetTexts);
    });
}
