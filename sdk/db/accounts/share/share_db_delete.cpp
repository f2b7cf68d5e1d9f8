#include <string>

#include <sdk/error.h>
#include <sdk/share.h>

#include "share_internal.h"

// Deletes a share by the key share_key builds from its name, passing the key with its terminating
// NUL (size + 1). Unlike store_delete, a missing key gives -1.
extern "C" int KIVOShareDBDelete(KIVOSHAREDB *db, const char *name)
{
    if (db == nullptr || db->pShareDB == nullptr || name == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        std::string key;
        if (slib::share::share_key(name, key) != 0) {
            SLIB_LOG_AT(LOG_ERR, "SLIBUnicodeUTF8StrUpper [%s] failed.", name);
            return -1;
        }
        return KIVOBDbDelete(db->pShareDB, key.c_str(), static_cast<int>(key.size()) + 1) == 0 ? 0 : -1;
    });
}
