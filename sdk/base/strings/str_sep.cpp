/*
 * Splits text at every delimiter with strsep, keeping empty tokens, and pushes each token onto
 * *out; returns the number of tokens.
 */
#include <cstring>

#include <sdk/error.h>
#include <sdk/strutil.h>

#include "str_split.h"

extern "C" int SLIBStrSep(const char *text, const char *delimiters, SLIBSTRLIST **out)
{
    if (!text || !delimiters || !out || !*out) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return slib::str::push_tokens(text, delimiters, out, strsep, SLIB_SOURCE, __LINE__);
}
