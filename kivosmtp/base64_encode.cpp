/*
 * Encodes bytes as standard base64 on one line, padding the last group with "=", and exposes it to
 * C as a heap copy that the caller frees with free.
 */
#include <cstdlib>
#include <cstring>
#include <new>

#include "smtp_internal.h"

namespace kivosmtp {

std::string base64(std::string_view bytes)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every started group of three bytes gives four characters, so 5 bytes reserve (5 + 2) / 3 * 4
    // = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left > 1)
            group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2)
            group |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        // A short last group pads: one byte left gives two digits and "==", and two bytes left
        // give three digits and "=".
        out += left > 1 ? digits[(group >> 6) & 63] : '=';
        out += left > 2 ? digits[group & 63] : '=';
    }
    return out;
}

} // namespace kivosmtp

extern "C" char *SzBase64Encode(const char *text, int length)
{
    // A negative length or null text gives null, as does running out of memory in the encoding or
    // the copy.
    if (text == nullptr || length < 0)
        return nullptr;
    try {
        const std::string encoded = kivosmtp::base64(std::string_view(text, static_cast<size_t>(length)));
        return strdup(encoded.c_str());
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
