/*
 * Splits "key=value" at the first '=' and pushes the trimmed key, then the trimmed value, which
 * may be empty.
 */
#include <cstring>

#include <sdk/error.h>
#include <sdk/strutil.h>

#include "str_split.h"

extern "C" int SLIBStrSepPair(const char *text, SLIBSTRLIST **out)
{
    if (!text || !out || !*out) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const slib::str::OwnedText copy = slib::str::copy_text(text, SLIB_SOURCE, __LINE__);
    if (!copy)
        return -1;
    char *value = strchr(copy.get(), '=');
    if (value)
        *value++ = '\0';
    char *key = copy.get();
    // An empty key after trimming fails before anything is pushed.
    if (SLIBStrTrimSpace(key, nullptr) <= 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (SLIBSzListPush(out, key) < 0)
        return -1;
    // Without an '=', the key has already been pushed when this error returns.
    if (!value) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (SLIBStrTrimSpace(value, nullptr) < 0 || SLIBSzListPush(out, value) < 0)
        return -1;
    return 0;
}
