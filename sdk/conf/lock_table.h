/* The process's table of named lock files (one thread per process). */
#ifndef SDK_LOCK_TABLE_H
#define SDK_LOCK_TABLE_H

#include <cstdint>
#include <cstdio>
#include <span>

namespace slib::lock {

struct Entry {
    FILE *stream;     /* NULL while not held */
    const char *path;
    int bit;
    int32_t holds;
    int operation;    /* flock operation of the first take */
};

/* In the order in which a multi-lock request takes them. */
__attribute__((visibility("hidden"))) std::span<Entry> table() noexcept;
/* Unlocks and closes the entry; false when the unlock or the close failed. */
__attribute__((visibility("hidden"))) bool release(Entry &entry, bool &unlock_failed) noexcept;

} // namespace slib::lock

#endif
