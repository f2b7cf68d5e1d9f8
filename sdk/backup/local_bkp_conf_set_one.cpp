/*
 * Writes a local backup set to the local sets file under set->name, storing the destination type
 * as its text (empty when out of range) before the other fields.
 */
#include "set_record.h"

using namespace slib::backup;

extern "C" int KIVOLocalBkpConfSetOne(const char *old_name, const KIVOLOCALBKPCONF *set)
{
    if (set == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        return write_set_section(kLocalFile, old_name, set->name, [&](SLIBSTRHASH **hash) {
            if (SLIBSzHashSetValue(hash, kDestTypeKey, dest_type_text(set->dest_type)) < 0)
                return -1;
            return put_set_fields(hash, *set, kLocalInts, kLocalTexts);
        });
    });
}
