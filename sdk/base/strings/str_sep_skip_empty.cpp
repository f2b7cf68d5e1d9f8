/*
 * Returns the next non-empty strsep token from *cursor, or null once the text runs out.
 */
#include <cstring>

#include <sdk/strutil.h>

extern "C" char *SLIBStrSepSkipEmpty(char **cursor, const char *delimiters)
{
    if (!cursor || !*cursor || !delimiters)
        return nullptr;
    char *token = nullptr;
    do {
        token = strsep(cursor, delimiters);
    } while (token && *token == '\0');
    return token;
}
