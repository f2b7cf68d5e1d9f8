#include <cstring>

#include "backup_internal.h"

namespace {

int digit_value(char c)
{
    const char *at = c != '\0' ? std::strchr(slib::backup::kBase64Digits, c) : nullptr;
    return at != nullptr ? static_cast<int>(at - slib::backup::kBase64Digits) : -1;
}

// The bytes of one group of four characters; 0 when it is not Base64 ("=" pads only the
// third and fourth characters of the last group).
int decode_group(const char *group, bool last, unsigned char bytes[3])
{
    int values[4];
    int pads = 0;
    for (int i = 0; i < 4; ++i) {
        values[i] = digit_value(group[i]);
        if (values[i] >= 0 && pads == 0)
            continue;
        if (group[i] != '=' || !last || i < 2)
            return 0;
        values[i] = 0;
        ++pads;
    }
    const unsigned value = (static_cast<unsigned>(values[0]) << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
    bytes[0] = static_cast<unsigned char>(value >> 16);
    bytes[1] = static_cast<unsigned char>(value >> 8);
    bytes[2] = static_cast<unsigned char>(value);
    return 3 - pads;
}

} // namespace

extern "C" int Base64Decode(const char *text, int length, char *out, int *out_length)
{
    if (text == nullptr || length < 0 || out == nullptr || out_length == nullptr || *out_length < 0)
        return 0;
    const int room = *out_length;
    int written = 0;
    bool fitted = true;
    int at = 0;
    for (; at + 4 <= length; at += 4) {
        unsigned char bytes[3];
        const int count = decode_group(text + at, at + 4 == length, bytes);
        if (count == 0)
            break;
        for (int i = 0; i < count; ++i) {
            if (written < room)
                out[written++] = static_cast<char>(bytes[i]);
            else
                fitted = false;
        }
    }
    *out_length = written;
    // Bytes that found no room make the decoding incomplete.
    return at == length && fitted ? 1 : 0;
}
