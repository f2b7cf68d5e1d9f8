/*
 * Stores a packed string list under a '#' key built from the lowercased section name.
 */
#include <cctype>
#include <cstring>
#include <string>

#include "bdb_handle.h"

extern "C" int KIVOListDBSet(KIVOBDB *handle, const char *name, const SLIBSTRLIST *list)
{
    if (!handle || !name || !list) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        // The section "Global" becomes "#global", 8 bytes with its NUL. The '#' makes KIVOBDbSet
        // replace any earlier record of the section.
        std::string key = "#";
        for (const char *c = name; *c; ++c)
            key += static_cast<char>(tolower(static_cast<unsigned char>(*c)));
        // packed owns the result of KIVOListDBPack and frees it on every return. If packing
        // succeeds for a list of size 0, KIVOBDbSet refuses the zero length as a bad parameter.
        slib::Malloced<void> packed(KIVOListDBPack(list, static_cast<int>(list->size)));
        if (!packed) {
            SLIBLog(LOG_ERR, "%s (%d): errno=%d, KIVOListDBPack() failed, section[%s]\n", SLIB_SOURCE, __LINE__,
                    SLIBErrorGet(), name);
            return -1;
        }
        // The key includes its NUL.
        if (KIVOBDbSet(handle, key.c_str(), static_cast<int>(key.size()) + 1, packed.get(),
                       static_cast<int>(list->size)) != 0) {
            SLIBLog(LOG_ERR, "%s (%d): errno=%d, KIVOBDbSet() failed, section[%s]\n", SLIB_SOURCE, __LINE__,
                    SLIBErrorGet(), name);
            return -1;
        }
        return 0;
    });
}
