/*
 * Splits text at any of the delimiter characters and appends each non-empty token to the list
 * *out, returning how many were added.
 */
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sdk/error.h>
#include <sdk/strutil.h>

extern "C" int SLIBStrTok(const char *text, const char *delimiters, SLIBSTRLIST **out)
{
    // *out must already be an allocated list.
    if (!text || !delimiters || !out || !*out) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // Splitting writes NULs into the text, so a duplicate is split instead. It is freed on every
    // return.
    std::unique_ptr<char, decltype(&free)> copy(strdup(text), &free);
    if (!copy) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    int tokens = 0;
    char *cursor = copy.get();
    while (char *token = SLIBStrSepSkipEmpty(&cursor, delimiters)) {
        // On a failed push, the tokens pushed before stay in the list.
        if (SLIBSzListPush(out, token) < 0)
            return -1;
        ++tokens;
    }
    return tokens;
}
