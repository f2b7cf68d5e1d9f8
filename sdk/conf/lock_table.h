/* The process's table of named lock files (one thread per process). */
#ifndef SDK_LOCK_TABLE_H
#define SDK_LOCK_TABLE_H

#include <cstdint>
#include <cstdio>
#include <span>

#include <sdk/internal/toolkit.h>

namespace slib::lock {

struct Entry {
    FILE *stream;     /* NULL while not held */
    const char *path;
    int bit;
    int32_t holds;
    int operation;    /* flock operation of the first take */
};

/* In the order in which a multi-lock request takes them. */
SLIB_HIDDEN std::span<Entry> table() noexcept;
/* Unlocks and closes the entry; false when the unlock or the close failed. */
SLIB_HIDDEN bool release(Entry &entry, bool &unlock_failed) noexcept;

} // namespace slib::lock

#endif
