/*
 * Scrambles a terminated string by passing its length to KIVOStrCryptLen, which checks the output
 * size and does the work.
 */
#include <climits>
#include <cstring>

#include <sdk/error.h>
#include <sdk/pwhash.h>

extern "C" int KIVOStrCrypt(const char *text, char *out, int size)
{
    if (!text || !out) {
        SLIBLog(LOG_ERR, "%s %s(%d): wrong parameters", SLIB_SOURCE, "KIVOStrCrypt", __LINE__);
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const size_t length = std::strlen(text);
    // This keeps the length representable as the int that KIVOStrCryptLen takes.
    if (length >= static_cast<size_t>(INT_MAX)) {
        SLIBLog(LOG_ERR, "%s %s(%d): iLen is not enough!!", SLIB_SOURCE, "KIVOStrCrypt", __LINE__);
        SLIB_ERR(ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    return KIVOStrCryptLen(text, static_cast<int>(length), out, size);
}
