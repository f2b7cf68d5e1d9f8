/*
 * Parses a buffer made by KIVOShareDBPack back into a share. It checks the zero lead word and the
 * recorded total length, then bounds each text offset. It builds a view whose texts point into the
 * buffer and passes the view to KIVOShareAlloc, which produces *out.
 */
#include <cstdint>
#include <cstring>

#include <sdk/error.h>
#include <sdk/share.h>

#include "share_internal.h"

using namespace slib::share;

namespace {

// memcpy reads the word without needing alignment.
uint32_t word_at(const unsigned char *at)
{
    uint32_t value = 0;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// The text at offset of a block of block_len bytes, or NULL when it does not lie wholly within.
const char *text_at(const unsigned char *block, uint32_t block_len, uint32_t offset)
{
    // An offset inside the head or at or past the block end is refused. For example, with
    // block_len 100 an offset of 100 gives null.
    if (offset < static_cast<uint32_t>(kHeadSize) || offset >= block_len)
        return nullptr;
    // The text must end with a NUL before the block ends, so no string can run past the buffer.
    if (std::memchr(block + offset, '\0', block_len - offset) == nullptr)
        return nullptr;
    return reinterpret_cast<const char *>(block + offset);
}

} // namespace

extern "C" int KIVOShareDBUnPack(const void *packed, int len, KIVOSHARE **out)
{
    // The buffer must cover the lead word and the whole head before any word is read from it.
    if (packed == nullptr || out == nullptr || len < kLeadSize + kHeadSize) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const auto *bytes = static_cast<const unsigned char *>(packed);
    const unsigned char *block = bytes + kLeadSize;
    const auto block_len = static_cast<uint32_t>(len - kLeadSize);
    // The packed total sits in the fourth int after the six offsets.
    const uint32_t packed_len = word_at(block + 4 * (kTextCount + 3));
    // A buffer that was cut short or extended no longer matches its recorded length and is
    // refused.
    if (word_at(bytes) != 0 || packed_len != static_cast<uint32_t>(len)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *texts[kTextCount];
    for (int i = 0; i < kTextCount; ++i) {
        texts[i] = text_at(block, block_len, word_at(block + 4 * i));
        if (texts[i] == nullptr) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
    }
    // Value-initialized, so every field not set below is zero.
    KIVOSHARE view{};
    view.szName = const_cast<char *>(texts[0]);
    view.szComment = const_cast<char *>(texts[1]);
    view.szPath = const_cast<char *>(texts[2]);
    view.szDenyList = const_cast<char *>(texts[3]);
    view.szRWList = const_cast<char *>(texts[4]);
    view.szROList = const_cast<char *>(texts[5]);
    view.fType = static_cast<int>(word_at(block + 4 * kTextCount));
    view.browseable = static_cast<int>(word_at(block + 4 * (kTextCount + 1)));
    view.ftpFlags = static_cast<int>(word_at(block + 4 * (kTextCount + 2)));
    // The record is rebuilt through the checks every stored record passed.
    return KIVOShareAlloc(out, &view);
}
