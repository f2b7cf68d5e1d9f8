

/*
 * Turns a key buffer of known length into a string that ends at its first NUL, or at length when
 * it holds none.
 */
#include "group_internal.h"

namespace slib::accounts::group {

std::string key_text(const char *key, int length)
{
    std::string_view text(key, static_cast<size_t>(length));
    return std::string(text.substr(0, text.find('\0')));
}

} // namespace slib::accounts::group
