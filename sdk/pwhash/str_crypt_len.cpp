/*
 * Scrambles length bytes, byte by byte, through the rotors built by str_crypt_table_init. The
 * output is zeroed first and must be larger than the input, so out[length] is always a terminating
 * zero. The bytes in between may themselves be zero.
 */
#include <cstring>

#include <sdk/error.h>
#include <sdk/pwhash.h>

#include "pwhash_internal.h"

using slib::pwhash::kRotorSize;

extern "C" int KIVOStrCryptLen(const char *bytes, int length, char *out, int size)
{
    if (!bytes || !out || length < 0) {
        SLIBLog(LOG_ERR, "%s %s(%d): wrong parameters", SLIB_SOURCE, "KIVOStrCrypt", __LINE__);
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (length >= size) {
        SLIBLog(LOG_ERR, "%s %s(%d): iLen is not enough!!", SLIB_SOURCE, "KIVOStrCrypt", __LINE__);
        SLIB_ERR(ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    std::memset(out, 0, static_cast<size_t>(size));
    slib::pwhash::Rotors rotors;
    if (slib::pwhash::str_crypt_table_init(rotors) != 0)
        return -1;
    // s is the byte's position modulo 256. t counts completed rounds of 256 bytes: at byte 256, s
    // returns to 0 and t becomes 1.
    size_t s = 0;
    size_t t = 0;
    for (size_t i = 0; i < static_cast<size_t>(length); ++i) {
        const size_t c = static_cast<unsigned char>(bytes[i]);
        const size_t step1 = rotors.forward[(c + s) % kRotorSize];
        const size_t step2 = rotors.reflect[(step1 + t) % kRotorSize];
        // Each byte goes through forward, then reflect, then inverse, offset by s and t on the way
        // in and out. The + kRotorSize terms keep the unsigned subtractions from wrapping below
        // zero.
        const size_t step3 = rotors.inverse[(step2 + kRotorSize - t) % kRotorSize];
        out[i] = static_cast<char>((step3 + kRotorSize - s) % kRotorSize);
        if (++s == kRotorSize) {
            s = 0;
            t = (t + 1) % kRotorSize;
        }
    }
    return 0;
}
