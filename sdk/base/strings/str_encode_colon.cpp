/*
 * Escapes ':' as ';,' and ';' as ';;', the inverse of the colon decoder.
 */
#include <cstdint>
#include <cstring>

#include <sdk/error.h>
#include <sdk/strutil.h>

#include "str_overlap.h"

extern "C" int SLIBStrEncodeColon(const char *text, char *out, int capacity)
{
    // capacity excludes the NUL, so out needs capacity + 1 bytes: "a:b" needs capacity 4 and
    // writes five bytes.
    if (!text || !out || capacity < 0 || slib::str::overlap(text, strlen(text) + 1, out, size_t(capacity) + 1)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    int length = 0;
    for (const char *p = text; *p; ++p) {
        const char escape = *p == ':' ? ',' : *p == ';' ? ';' : '\0';
        const int width = escape ? 2 : 1;
        if (length + width > capacity) {
            // On overflow, out keeps the text encoded so far, terminated.
            out[length] = '\0';
            SLIB_ERR(ERR_BUFFER_TOO_SMALL);
            return -1;
        }
        if (escape) {
            out[length++] = ';';
            out[length++] = escape;
        } else {
            out[length++] = *p;
        }
    }
    out[length] = '\0';
    return length;
}
