/* Inside the string list block: offsets, the ordering of each sort mode, the
 * binary search, and the growth that every inserting operation shares. */
#ifndef SDK_BASE_STRLIST_BLOCK_H
#define SDK_BASE_STRLIST_BLOCK_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <sdk/strlist.h>

namespace slib::strlist {

/* Lists never grow beyond this, so every size fits the 32-bit fields and an int. */
constexpr uint32_t max_size = 1u << 30;

inline char *text_at(SLIBSTRLIST *list, uint32_t offset)
{
    return reinterpret_cast<char *>(list) + offset;
}

inline const char *text_at(const SLIBSTRLIST *list, uint32_t offset)
{
    return reinterpret_cast<const char *>(list) + offset;
}

inline const char *item_text(const SLIBSTRLIST *list, uint32_t index)
{
    return text_at(list, list->items[index]);
}

inline bool is_hole(const SLIBSTRLIST *list, uint32_t index)
{
    return list->items[index] == list->empty;
}

/* The ordering a sort field stands for: 0, SLIB_LIST_SORT_CASE or _NOCASE. */
inline uint32_t order_of(uint32_t sort)
{
    if (sort & SLIB_LIST_SORT_CASE)
        return SLIB_LIST_SORT_CASE;
    if (sort & SLIB_LIST_SORT_NOCASE)
        return SLIB_LIST_SORT_NOCASE;
    return SLIB_LIST_UNSORTED;
}

/* The packed form's fields are little-endian whatever the host. */
inline uint32_t little_endian(uint32_t value)
{
    if constexpr (std::endian::native == std::endian::big)
        return __builtin_bswap32(value);
    return value;
}

/* Converts the header and the items between host and packed byte order. */
void swap_to_packed_order(SLIBSTRLIST *list, uint32_t count);

/* Sets up a fresh, empty block of size bytes. */
void init(SLIBSTRLIST *list, uint32_t size, uint32_t sort);

/* A total order for each ordering (-1, 0, 1); unsorted compares bytes. */
int compare(uint32_t order, const char *a, const char *b);

/* Binary search of key over the items: its index, or ~insertion point. */
int search(const SLIBSTRLIST *list, const char *key, uint32_t order);

/* First non-placeholder item equal to key under order, or -1. */
int scan(const SLIBSTRLIST *list, const char *key, uint32_t order);

/* Sorts the item array (placeholders included) in place. */
void sort(SLIBSTRLIST *list, uint32_t order);

/* Doubles *pp until free >= needed; false (code set) if that fails. */
bool reserve(SLIBSTRLIST **pp, uint64_t needed);

/* Room to reserve for storing a text: an empty text may need a byte of its own (see store). */
inline uint64_t text_room(size_t length)
{
    return length + 1 + (length == 0 ? 1 : 0);
}

/* Length of the text at offset, or nothing when it does not end with a NUL inside the block. */
std::optional<size_t> text_length(const SLIBSTRLIST *list, uint32_t offset);

/* Bytes a block needs to hold the header, the items and a fresh copy of every
 * text; nothing when an item or its text runs outside the block. */
std::optional<uint64_t> copy_room(const SLIBSTRLIST *list);

/* Copies text with its NUL below the string area and lowers strings; returns
 * its offset. free is lowered only by a byte store adds of its own. */
uint32_t store(SLIBSTRLIST *list, const char *text, size_t length);

/* True when text lies inside the list's block (it would move with the block). */
bool inside(const SLIBSTRLIST *list, const char *text);

/* text itself, or a copy kept in own_copy when it lies inside the list's
 * block and would move with the block when it grows. */
const char *stable_text(const SLIBSTRLIST *list, const char *text, std::string &own_copy);

} // namespace slib::strlist

#endif
