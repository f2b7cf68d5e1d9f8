/*
 * Builds a local backup set record from a section's key/value pairs, then sets its destination
 * type from the destination key's text.
 */
#include "set_record.h"

using namespace slib::backup;

extern "C" KIVOLOCALBKPCONF *KIVOLocalBkpConfAlloc(const char *name, const SLIBSTRHASH *pairs)
{
    return SLIB_NO_THROW(static_cast<KIVOLOCALBKPCONF *>(nullptr), [&] {
        KIVOLOCALBKPCONF *set = alloc_set_record<KIVOLOCALBKPCONF>(name, pairs, kLocalInts, kLocalTexts);
        if (set != nullptr)
            set->dest_type = dest_type_of(SzSLIBSzHashGetValue(pairs, kDestTypeKey));
        return set;
    });
}
