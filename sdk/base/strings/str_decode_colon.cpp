/*
 * Decodes colon escapes, turning ';,' into ':' and ';;' into ';' and copying every other byte. A
 * ';' followed by anything else ends decoding early, and the text decoded so far is returned.
 * Overlapping buffers are rejected.
 */
#include <cstring>

#include <sdk/error.h>
#include <sdk/strutil.h>

#include "str_overlap.h"

extern "C" int SLIBStrDecodeColon(const char *text, char *out, int size)
{
    if (!text || !out || size < 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const size_t length = strlen(text);
    if (out == text || slib::str::overlap(text, length + 1, out, size_t(size))) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (static_cast<size_t>(size) < length) {
        SLIB_ERR(ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    // size counts the target's bytes, so the NUL must fit as well.
    size_t written = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == ';') {
            const char next = text[i + 1];
            if (next != ',' && next != ';')
                break;
            c = next == ',' ? ':' : ';';
            ++i;
        }
        // Checked before each write so the NUL still fits: "a;,b" decodes to "a:b" and needs size
        // 4.
        if (written + 1 >= static_cast<size_t>(size)) {
            // On overflow the target is left as an empty string.
            out[0] = '\0';
            SLIB_ERR(ERR_BUFFER_TOO_SMALL);
            return -1;
        }
        out[written++] = c;
    }
    if (written >= static_cast<size_t>(size)) {
        SLIB_ERR(ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    out[written] = '\0';
    return static_cast<int>(written);
}
