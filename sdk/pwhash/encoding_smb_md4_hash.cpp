#include <nettle/md4.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/pwhash.h>

#include "pwhash_internal.h"

namespace {

constexpr size_t kMaxUnits = 127;
/* Stands in for the password in the bad-character message: the system log
 * is readable by more than root, and the password is a secret. */
constexpr const char *kHiddenPassword = "********";

bool continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

/* Decodes one character at text into code point; its byte count, or 0 for a
 * byte sequence that is not one. */
size_t decode(const unsigned char *text, char32_t &code_point)
{
    const unsigned char lead = text[0];
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    size_t count = 0;
    if ((lead & 0xE0) == 0xC0) {
        count = 2;
        code_point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 3;
        code_point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 4;
        code_point = lead & 0x07;
    } else {
        return 0;
    }
    for (size_t i = 1; i < count; ++i) {
        if (!continuation(text[i]))
            return 0;
        code_point = (code_point << 6) | (text[i] & 0x3F);
    }
    if (count == 4 && (code_point < 0x10000 || code_point > 0x10FFFF))
        return 0;
    return count;
}

/* Appends the UTF-16 code units of code point; characters beyond the Basic
 * Multilingual Plane become the surrogate pair, as Windows clients hash them.
 * False when they do not fit in the limit. */
bool append_units(char32_t code_point, std::vector<uint16_t> &units)
{
    if (code_point < 0x10000) {
        if (units.size() >= kMaxUnits)
            return false;
        units.push_back(static_cast<uint16_t>(code_point));
        return true;
    }
    if (units.size() + 2 > kMaxUnits)
        return false;
    const char32_t offset = code_point - 0x10000;
    units.push_back(static_cast<uint16_t>(0xD800 | (offset >> 10)));
    units.push_back(static_cast<uint16_t>(0xDC00 | (offset & 0x3FF)));
    return true;
}

template <class T> void wipe(std::vector<T> &block)
{
    if (!block.empty())
        explicit_bzero(block.data(), block.size() * sizeof(T));
}

std::vector<uint16_t> utf16_units(const char *password)
{
    std::vector<uint16_t> units;
    const auto *text = reinterpret_cast<const unsigned char *>(password);
    for (int characters = 0; *text != '\0'; ++characters) {
        char32_t code_point = 0;
        const size_t length = decode(text, code_point);
        if (length == 0) {
            SLIB_LOG_AT(LOG_ERR, "Bad UTF-8 character after [%d]-th character of string: [%s]", characters,
                        kHiddenPassword);
            break;
        }
        if (!append_units(code_point, units))
            break;
        text += length;
    }
    return units;
}

} // namespace

extern "C" int SLIBEncodingSmbMd4Hash(const char *password, unsigned char *out, int size)
{
    if (!slib::pwhash::hash_arguments_valid(password, out, size))
        return -1;
    return SLIB_NO_THROW(-1, [&] {
        std::vector<uint16_t> units = utf16_units(password);
        std::vector<uint8_t> bytes;
        bytes.reserve(units.size() * 2);
        for (const uint16_t unit : units) {
            bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
            bytes.push_back(static_cast<uint8_t>(unit >> 8));
        }
        md4_ctx context{};
        md4_init(&context);
        md4_update(&context, bytes.size(), bytes.data());
        md4_digest(&context, MD4_DIGEST_SIZE, out);
        // No copy of the password outlives the call in freed memory.
        wipe(units);
        wipe(bytes);
        explicit_bzero(&context, sizeof context);
        return 0;
    });
}
