/*
 * Cuts a private copy of a text into tokens and pushes each onto a list, reporting errors at the
 * caller's file and line.
 */
#include <cstring>

#include <sdk/error.h>

#include "str_split.h"

namespace slib::str {

OwnedText copy_text(const char *text, const char *file, int line)
{
    OwnedText copy(strdup(text));
    if (!copy)
        SLIBErrorSet(ERR_OUT_OF_MEMORY, file, line);
    return copy;
}

int push_tokens(const char *text, const char *delimiters, SLIBSTRLIST **out, NextToken next,
                const char *file, int line)
{
    // A copy is cut because strsep writes NULs into it, and each push copies its token into the
    // list.
    const OwnedText copy = copy_text(text, file, line);
    if (!copy)
        return -1;
    int tokens = 0;
    char *cursor = copy.get();
    while (char *token = next(&cursor, delimiters)) {
        // A failed push returns -1, and the tokens pushed earlier stay in the list.
        if (SLIBSzListPush(out, token) < 0)
            return -1;
        ++tokens;
    }
    return tokens;
}

} // namespace slib::str
