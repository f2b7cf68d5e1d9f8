/*
 * Builds the keys the user stores are indexed by: a name's upper-cased UTF-8 form, from 1 to
 * KIVO_USER_KEY_MAX bytes, and a uid as six zero-padded digits.
 */
#include <cstdio>

#include <sdk/error.h>
#include <sdk/unicode.h>

#include "user_internal.h"

namespace slib::accounts::user {

bool upper_name(const char *name, std::string &key)
{
    if (name == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return false;
    }
    char upper[KIVO_USER_KEY_MAX + 1];
    const int length = SLIBUnicodeUTF8StrUpper(name, upper, sizeof upper);
    if (length < 0) {
        SLIB_LOG_AT(LOG_ERR, "SLIBUnicodeUTF8StrUpper failed, str=%s", name);
        return false;
    }
    // An empty result is refused the same way as one over the maximum.
    if (length > KIVO_USER_KEY_MAX || length == 0) {
        SLIB_ERR(ERR_USER_MALFORMED);
        return false;
    }
    key.assign(upper, static_cast<size_t>(length));
    return true;
}

std::string uid_key(int uid)
{
    char text[16];
    // uid 42 gives "000042"; a uid over six digits is simply longer, such as "1234567".
    std::snprintf(text, sizeof text, "%06d", uid);
    return text;
}

} // namespace slib::accounts::user
