/*
 * Serializes a share into one malloc'd buffer. The buffer holds a zero lead word, then a block
 * whose head has six text offsets and five ints, followed by the NUL-ended texts. Offsets count
 * from the start of the block, not from the buffer. The caller owns *buf and frees it.
 */
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sdk/error.h>
#include <sdk/share.h>

#include "share_internal.h"

using namespace slib::share;

namespace {

// memcpy stores the word in host byte order at any alignment.
void put_word(unsigned char *at, uint32_t value)
{
    std::memcpy(at, &value, sizeof(value));
}

} // namespace

extern "C" int KIVOShareDBPack(const KIVOSHARE *share, void **buf, int *len)
{
    if (share == nullptr || buf == nullptr || len == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const auto texts = texts_of(*share);
    // For example, a name "a" and five empty texts give a block of kHeadSize + 2 + 5 bytes.
    size_t block_len = kHeadSize;
    for (const char *text : texts)
        block_len += std::strlen(text) + 1;
    // Keeps kLeadSize + block_len within int, so *len and the 32-bit length words cannot overflow.
    if (block_len > INT_MAX - kLeadSize) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const size_t packed_len = kLeadSize + block_len;
    auto *packed = static_cast<unsigned char *>(std::malloc(packed_len));
    if (packed == nullptr) {
        SLIB_LOG_AT(LOG_ERR, "errno=%d/%m, malloc failed.\n", errno);
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    put_word(packed, 0);
    unsigned char *block = packed + kLeadSize;
    // The first text begins right after the head.
    size_t text_at = kHeadSize;
    for (size_t i = 0; i < texts.size(); ++i) {
        const size_t text_len = std::strlen(texts[i]) + 1;
        put_word(block + 4 * i, static_cast<uint32_t>(text_at));
        std::memcpy(block + text_at, texts[i], text_len);
        text_at += text_len;
    }
    // The order is type, browseable, ftpFlags, whole packed length, block length. The unpacker
    // finds the packed length at index kTextCount + 3.
    const uint32_t ints[] = {static_cast<uint32_t>(share->fType), static_cast<uint32_t>(share->browseable),
                             static_cast<uint32_t>(share->ftpFlags), static_cast<uint32_t>(packed_len),
                             static_cast<uint32_t>(block_len)};
    for (size_t i = 0; i < std::size(ints); ++i)
        put_word(block + 4 * (kTextCount + i), ints[i]);
    *buf = packed;
    *len = static_cast<int>(packed_len);
    return 0;
}
