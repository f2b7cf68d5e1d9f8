#include <nettle/des.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include <sdk/error.h>
#include <sdk/pwhash.h>
#include <sdk/unicode.h>

#include "pwhash_internal.h"

namespace {

constexpr int kScratchSize = 128;
constexpr size_t kLmPasswordLength = 14;
constexpr size_t kHalfKeyLength = 7;
constexpr std::array<uint8_t, DES_BLOCK_SIZE> kLmConstant = {'K', 'G', 'S', '!', '@', '#', '$', '%'};

/* The 56 key bits of seven bytes spread over the high seven bits of eight. */
std::array<uint8_t, DES_KEY_SIZE> des_key_of(const uint8_t *half)
{
    std::array<uint8_t, DES_KEY_SIZE> key{};
    key[0] = half[0] >> 1;
    for (size_t i = 1; i < kHalfKeyLength; ++i)
        key[i] = static_cast<uint8_t>(((half[i - 1] << (kHalfKeyLength - i)) | (half[i] >> (i + 1))) & 0x7F);
    key[7] = half[6] & 0x7F;
    for (uint8_t &byte : key)
        byte = static_cast<uint8_t>(byte << 1);
    return key;
}

void encrypt_constant(const uint8_t *half, unsigned char *out)
{
    auto key = des_key_of(half);
    des_ctx context{};
    // A zero half (short passwords) is a weak DES key; LM uses it all the same.
    static_cast<void>(des_set_key(&context, key.data()));
    des_encrypt(&context, DES_BLOCK_SIZE, out, kLmConstant.data());
    explicit_bzero(key.data(), key.size());
    explicit_bzero(&context, sizeof context);
}

/* The upper-case password in the configured Windows code page; -1 on failure. */
int to_code_page(const char *password, char *converted)
{
    char upper[kScratchSize] = {};
    const int upper_length = SLIBUnicodeUTF8StrUpper(password, upper, kScratchSize);
    int length = -1;
    int index = 0;
    if (upper_length >= 0 && (upper[0] != '\0' || password[0] == '\0') &&
        KIVOConfCodePageGet(SLIB_CODEPAGE_WINDOWS, &index) == 0) {
        length = SLIBUnicodeStrUTF8ToCP(index, upper, converted, kScratchSize);
        if (converted[0] == '\0' && upper[0] != '\0')
            length = -1;
    }
    explicit_bzero(upper, sizeof upper);
    return length;
}

} // namespace

extern "C" int SLIBEncodingSmbLmHash(const char *password, unsigned char *out, int size)
{
    if (!slib::pwhash::hash_arguments_valid(password, out, size))
        return -1;
    char converted[kScratchSize] = {};
    const int length = to_code_page(password, converted);
    std::array<uint8_t, kLmPasswordLength> padded{};
    if (length >= 0) {
        std::memcpy(padded.data(), converted, std::min(static_cast<size_t>(length), kLmPasswordLength));
        encrypt_constant(padded.data(), out);
        encrypt_constant(padded.data() + kHalfKeyLength, out + DES_BLOCK_SIZE);
    }
    // No copy of the password stays behind on the stack.
    explicit_bzero(converted, sizeof converted);
    explicit_bzero(padded.data(), padded.size());
    return length < 0 ? -1 : 0;
}
