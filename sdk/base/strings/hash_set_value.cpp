/*
 * Sets a key's value in a string hash held as one block that may be rebuilt, so *pp can change.
 * Keys and values that point into that block are copied first, because a rebuild would move them.
 * A present key gets its value overwritten in place when the new text fits. Otherwise, room is
 * made and the text is appended.
 */
#include <cstring>
#include <string>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/strhash.h>

#include "strhash_block.h"

namespace {

// A key or value read from this very hash would move if the block is rebuilt.
const char *stable(const SLIBSTRHASH *hash, const char *text, std::string &copy)
{
    if (!slib::strhash::inside(hash, text))
        return text;
    copy = text;
    return copy.c_str();
}

int replace_value(SLIBSTRHASH **pp, int slot, const char *key, const char *value)
{
    const size_t length = strlen(value);
    char *old = slib::strhash::text_at(*pp, (*pp)->slot[slot].value);
    // The new text fits when the old is at least as long. For example, "xy" over "abcd" leaves
    // "xy", a NUL and an unused "d".
    if (strlen(old) >= length) {
        memcpy(old, value, length + 1);
        return slot;
    }
    if (slib::strhash::make_room(pp, length + 1) < 0)
        return -1;
    SLIBSTRHASH *hash = *pp;
    // make_room may rebuild the block, so the key's slot is found again in the new one.
    slot = slib::strhash::lookup(hash, key);
    hash->slot[slot].value = slib::strhash::append(hash, value, length);
    return slot;
}

} // namespace

extern "C" int SLIBSzHashSetValue(SLIBSTRHASH **pp, const char *key, const char *value)
{
    if (!pp || !*pp || !key || !value)
        return -1;
    return SLIB_NO_THROW(-1, [&] {
        std::string key_copy;
        std::string value_copy;
        key = stable(*pp, key, key_copy);
        value = stable(*pp, value, value_copy);
        const int slot = slib::strhash::slot_for_storing(*pp, key);
        if (slot >= 0 && slib::strhash::in_use((*pp)->slot[slot]))
            return replace_value(pp, slot, key, value);
        // The two extra bytes are the key's and the value's NULs.
        const int room = slib::strhash::make_room(pp, strlen(key) + strlen(value) + 2);
        if (room < 0)
            return -1;
        // The slot found earlier is passed on only when make_room returned 0; any other result
        // passes -1.
        return slib::strhash::put_new(*pp, key, value, room == 0 ? slot : -1);
    });
}
