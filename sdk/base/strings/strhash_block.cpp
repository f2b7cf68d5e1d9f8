/*
 * Implements a string hash table kept in a single block made of a header, a slot array and a
 * string area. Keys and values are appended to the string area with their NULs and named by
 * offsets from the start of the block. Keys are probed linearly from a home slot. A slot whose key
 * offset is zero is free: it was never used if its value offset is also zero, and otherwise it is
 * deleted and probes pass over it. make_room decides when to grow, and rebuild copies only the
 * live entries into a fresh block.
 */
#include "strhash_block.h"

#include <cstdlib>
#include <cstring>
#include <functional>

#include <sdk/error.h>

namespace slib::strhash {

namespace {

uint64_t grown_slot_count(uint32_t slots)
{
    // 31 -> 119 -> 471 ...; a one-slot table would shrink by that rule.
    return slots >= 2 ? uint64_t{4} * slots - 5 : 4;
}

bool rebuild(SLIBSTRHASH **pp, uint64_t slots, uint64_t area)
{
    const SLIBSTRHASH *old = *pp;
    SLIBSTRHASH *fresh = create(slots, area);
    if (!fresh)
        return false;
    // Each live entry is rehashed, because home slots depend on the slot count. Deleted slots and
    // their text are not carried over.
    for (uint32_t i = 0; i < old->slots; ++i) {
        const SLIBSTRHASHSLOT &slot = old->slot[i];
        if (in_use(slot))
            put_new(fresh, text_at(old, slot.key), text_at(old, slot.value));
    }
    free(*pp);
    *pp = fresh;
    return true;
}

} // namespace

uint32_t home_slot(const char *key, uint32_t slots)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(key);
    const size_t length = strlen(key);
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 4 <= length; i += 4)
        sum += bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | uint32_t{bytes[i + 3]} << 24;
    uint32_t rest = 0;
    for (size_t shift = 0; i < length; ++i, shift += 8)
        rest |= uint32_t{bytes[i]} << shift;
    // The one to three leftover bytes form one more little-endian word: key "ab" in 7 slots gives
    // 0x6261, which is 25185, and so slot 6.
    return (sum + rest) % slots;
}

int lookup(const SLIBSTRHASH *hash, const char *key)
{
    const uint32_t start = home_slot(key, hash->slots);
    uint32_t i = start;
    do {
        const SLIBSTRHASHSLOT &slot = hash->slot[i];
        // A never-used slot ends the probe, because the key would have been stored there or
        // earlier.
        if (never_used(slot))
            return -1;
        if (in_use(slot) && strcmp(text_at(hash, slot.key), key) == 0)
            return static_cast<int>(i);
        i = (i + 1) % hash->slots;
    } while (i != start);
    return -1;
}

int slot_for_storing(const SLIBSTRHASH *hash, const char *key)
{
    const uint32_t start = home_slot(key, hash->slots);
    int remembered = -1;
    uint32_t i = start;
    do {
        const SLIBSTRHASHSLOT &slot = hash->slot[i];
        if (in_use(slot)) {
            if (strcmp(text_at(hash, slot.key), key) == 0)
                return static_cast<int>(i);
        } else if (never_used(slot)) {
            return remembered >= 0 ? remembered : static_cast<int>(i);
        } else if (remembered < 0) {
            remembered = static_cast<int>(i); // deleted: reusable, but the key may lie beyond
        }
        i = (i + 1) % hash->slots;
    } while (i != start);
    // After a full cycle with no never-used slot, only a deleted slot can take the key; -1 means
    // every slot is in use.
    return remembered;
}

SLIBSTRHASH *create(uint64_t slots, uint64_t area)
{
    const uint64_t bytes = SLIB_HASH_HEADER_SIZE + SLIB_HASH_SLOT_SIZE * slots + area;
    if (slots > max_block || bytes > max_block) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    auto *hash = static_cast<SLIBSTRHASH *>(calloc(1, bytes));
    if (!hash) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    hash->area = static_cast<uint32_t>(area);
    hash->free = static_cast<uint32_t>(area);
    hash->slots = static_cast<uint32_t>(slots);
    hash->next = area_start(hash->slots);
    return hash;
}

uint32_t append(SLIBSTRHASH *hash, const char *text, size_t length)
{
    const uint32_t offset = hash->next;
    // No room is checked here, so make_room must already have made free cover the text and its
    // NUL.
    memcpy(text_at(hash, offset), text, length + 1);
    hash->next += static_cast<uint32_t>(length + 1);
    hash->free -= static_cast<uint32_t>(length + 1);
    return offset;
}

int put_new(SLIBSTRHASH *hash, const char *key, const char *value, int slot_found)
{
    const int i = slot_found >= 0 ? slot_found : slot_for_storing(hash, key);
    if (i < 0)
        return -1;
    SLIBSTRHASHSLOT &slot = hash->slot[i];
    slot.key = append(hash, key, strlen(key));
    slot.value = append(hash, value, strlen(value));
    hash->used += 1;
    return i;
}

int make_room(SLIBSTRHASH **pp, uint64_t need)
{
    const SLIBSTRHASH *hash = *pp;
    const float free_ratio = static_cast<float>(hash->slots - hash->used) / static_cast<float>(hash->slots);
    // Grows when under a quarter of the slots are free: 25 used of 31 leaves 6/31, so the table
    // grows to 119 slots.
    const uint64_t slots = free_ratio < 0.25f ? grown_slot_count(hash->slots) : hash->slots;
    if (hash->free > need && slots == hash->slots)
        return 0;
    uint64_t area = hash->area;
    // Adds the average bytes per entry (area over used) for each free slot, plus need: area 1000,
    // used 25, 6 free slots and need 100 give 1340.
    if (hash->free <= need) {
        const uint64_t average = hash->used > 0 ? static_cast<uint64_t>(double(hash->area) / hash->used) : need;
        area += uint64_t{hash->slots - hash->used} * average + need;
    }
    return rebuild(pp, slots, area) ? 1 : -1;
}

bool inside(const SLIBSTRHASH *hash, const char *text)
{
    const auto *begin = reinterpret_cast<const char *>(hash);
    const uint64_t bytes = area_start(hash->slots) + uint64_t{hash->area};
    std::less<const char *> before;
    // std::less orders any two pointers, even into different blocks, where < gives no such
    // guarantee.
    return !before(text, begin) && before(text, begin + bytes);
}

} // namespace slib::strhash
