/*
 * Validates a share and copies it into one calloc'd block: the struct followed by its texts, each
 * NUL-terminated, with the struct's pointers aimed into the block. On success the old *out is
 * freed and replaced; on any failure *out is untouched.
 */
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sdk/error.h>
#include <sdk/share.h>

#include "share_internal.h"

using namespace slib::share;

extern "C" int KIVOShareAlloc(KIVOSHARE **out, const KIVOSHARE *from)
{
    if (out == nullptr || from == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (check_share(*from) != 0)
        return -1;
    const auto texts = texts_of(*from);
    // Example: texts of lengths 3, 0, 5, 0, 0, 0 add 4+1+6+1+1+1 = 14 bytes to sizeof(KIVOSHARE).
    size_t need = sizeof(KIVOSHARE);
    for (const char *text : texts)
        need += std::strlen(text) + 1;
    // need is stored in the int fields capacity and size, so it must fit INT_MAX.
    if (need > INT_MAX) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // The texts may lie in the old block: the new one is filled before that is freed.
    auto *block = static_cast<KIVOSHARE *>(std::calloc(1, need));
    if (block == nullptr) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    char **fields[kTextCount] = {&block->szName,     &block->szComment, &block->szPath,
                                 &block->szDenyList, &block->szRWList,  &block->szROList};
    // block + 1 is the first byte after the struct, where the texts begin.
    char *cursor = reinterpret_cast<char *>(block + 1);
    for (int i = 0; i < kTextCount; ++i) {
        const size_t len = std::strlen(texts[static_cast<size_t>(i)]) + 1;
        std::memcpy(cursor, texts[static_cast<size_t>(i)], len);
        *fields[i] = cursor;
        cursor += len;
    }
    block->fType = from->fType;
    block->browseable = from->browseable;
    block->ftpFlags = from->ftpFlags;
    block->capacity = static_cast<int>(need);
    block->size = static_cast<int>(need);
    std::free(*out);
    *out = block;
    return 0;
}
