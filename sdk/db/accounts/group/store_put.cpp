

/*
 * Stores a value under a key. The value is copied into a std::string to get a NUL-terminated
 * buffer.
 */
#include "group_internal.h"

namespace slib::accounts::group {

int store_put(KIVOBDB *store, const std::string &key, std::string_view value)
{
    const std::string text(value);
    return KIVOBDbSet(store, key.c_str(), with_nul_length(key), text.c_str(), with_nul_length(text));
}

} // namespace slib::accounts::group
