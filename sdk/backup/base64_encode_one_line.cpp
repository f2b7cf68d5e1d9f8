/*
 * Encodes data as one line of Base64 into a static buffer that each call overwrites. The result
 * must be copied before the next call, and calls must not overlap.
 */
#include <cstring>

#include "backup_internal.h"

using slib::backup::kBase64Digits;

namespace {

char result[KIVO_BASE64_BUFFER_SIZE];

void encode_group(const unsigned char *bytes, size_t count, char *out)
{
    // A short last group reads only the bytes present, and its missing characters become '='.
    const unsigned group = (static_cast<unsigned>(bytes[0]) << 16) | (count > 1 ? bytes[1] << 8 : 0) |
                           (count > 2 ? bytes[2] : 0);
    out[0] = kBase64Digits[(group >> 18) & 63];
    out[1] = kBase64Digits[(group >> 12) & 63];
    out[2] = count > 1 ? kBase64Digits[(group >> 6) & 63] : '=';
    out[3] = count > 2 ? kBase64Digits[group & 63] : '=';
}

} // namespace

extern "C" const char *SzBase64EncodeOneLine(const char *data, int length)
{
    if (data == nullptr || length < 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    // The input stops at the first NUL within length, so data holding a zero byte is cut there.
    const size_t size = strnlen(data, static_cast<size_t>(length));
    // Five bytes need (5+2)/3*4 = 8 characters. The >= test leaves room for the terminating NUL.
    if ((size + 2) / 3 * 4 >= sizeof(result)) {
        SLIB_ERR(ERR_BUFFER_TOO_SMALL);
        return nullptr;
    }
    std::memset(result, 0, sizeof(result));
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    for (size_t at = 0; at < size; at += 3)
        encode_group(bytes + at, std::min<size_t>(3, size - at), result + at / 3 * 4);
    return result;
}
