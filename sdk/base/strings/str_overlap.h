#ifndef SDK_BASE_STR_OVERLAP_H
#define SDK_BASE_STR_OVERLAP_H

#include <cstddef>
#include <cstdint>

namespace slib::str {

/* True when the byte ranges share any byte. */
inline bool overlap(const void *a, size_t a_bytes, const void *b, size_t b_bytes)
{
    const auto begin_a = reinterpret_cast<uintptr_t>(a);
    const auto begin_b = reinterpret_cast<uintptr_t>(b);
    return begin_a < begin_b + b_bytes && begin_b < begin_a + a_bytes;
}

} // namespace slib::str

#endif
