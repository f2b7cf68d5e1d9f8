/* Inside the string hash block: the hash function, the two probe sequences,
 * appending to the string area, and the growth rule. */
#ifndef SDK_BASE_STRHASH_BLOCK_H
#define SDK_BASE_STRHASH_BLOCK_H

#include <cstddef>
#include <cstdint>

#include <sdk/strhash.h>

namespace slib::strhash {

/* Whole blocks stay below this, so every size fits the 32-bit fields and an int. */
constexpr uint64_t max_block = 0x7FFFFFFF;

inline const char *text_at(const SLIBSTRHASH *hash, uint32_t offset)
{
    return reinterpret_cast<const char *>(hash) + offset;
}

inline char *text_at(SLIBSTRHASH *hash, uint32_t offset)
{
    return reinterpret_cast<char *>(hash) + offset;
}

inline uint32_t area_start(uint32_t slots)
{
    return SLIB_HASH_HEADER_SIZE + SLIB_HASH_SLOT_SIZE * slots;
}

inline bool in_use(const SLIBSTRHASHSLOT &slot)
{
    return slot.key != 0;
}

inline bool never_used(const SLIBSTRHASHSLOT &slot)
{
    return slot.key == 0 && slot.value == 0;
}

/* Sum of the key's little-endian 32-bit words, modulo slots. */
uint32_t home_slot(const char *key, uint32_t slots);

/* The in-use slot holding key, or -1. */
int lookup(const SLIBSTRHASH *hash, const char *key);

/* The slot a new or existing key is stored in, or -1 when none is free. */
int slot_for_storing(const SLIBSTRHASH *hash, const char *key);

/* A zeroed block; NULL with 0x0200 when it cannot be had. */
SLIBSTRHASH *create(uint64_t slots, uint64_t area);

/* Copies text with its NUL to the free end of the string area; returns its offset. */
uint32_t append(SLIBSTRHASH *hash, const char *text, size_t length);

/* Stores a key that is not yet present in slot (from slot_for_storing; -1:
 * find it) with room in the area assumed; the slot or -1. */
int put_new(SLIBSTRHASH *hash, const char *key, const char *value, int slot = -1);

/* Makes room for need more bytes, rebuilding *pp with more slots when fewer
 * than a quarter are free. 1 rebuilt (slots found before are stale), 0 as
 * it was, -1 failed (0x0200 set, *pp unchanged). */
int make_room(SLIBSTRHASH **pp, uint64_t need);

/* True when text lies inside the hash's block (it would move on a rebuild). */
bool inside(const SLIBSTRHASH *hash, const char *text);

} // namespace slib::strhash

#endif
