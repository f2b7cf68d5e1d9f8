/*
 * Writes a network backup set to the network sets file, adding it or replacing section old_name.
 */
#include "set_record.h"

using namespace slib::backup;

extern "C" int KIVONetBkpConfSetOne(const char *old_name, const KIVONETBKPCONF *set)
{
    if (set == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        return write_set_section(kNetFile, old_name, set->name,
                                 [&](SLIBSTRHASH **hash) { return put_set_fields(hash, *set, kNetInts, kNetTexts); });
    });
}
