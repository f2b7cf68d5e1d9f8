/*
 * Makes the store key of a share name by upper-casing it as UTF-8 into a buffer of
 * KIVO_SHARE_KEY_MAX bytes.
 */
#include <sdk/error.h>
#include <sdk/unicode.h>

#include "share_internal.h"

namespace slib::share {

int share_key(const char *name, std::string &key)
{
    char upper[KIVO_SHARE_KEY_MAX];
    const int len = SLIBUnicodeUTF8StrUpper(name, upper, static_cast<int>(sizeof(upper)));
    // A result that fills the whole buffer counts as too long and sets ERR_BAD_PARAMETER. A
    // negative result keeps whatever code the upper-casing call set.
    if (len < 0 || len >= static_cast<int>(sizeof(upper))) {
        if (len >= 0)
            SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    key.assign(upper, static_cast<size_t>(len));
    return 0;
}

} // namespace slib::share
