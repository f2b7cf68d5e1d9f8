/*
 * Reads a key's value as text and cuts it at the first NUL, so a stored terminator never ends up
 * in value.
 */
#include <sdk/error.h>

#include "group_internal.h"

namespace slib::accounts::group {

int store_get(KIVOBDB *store, const std::string &key, std::string &value)
{
    void *buf = nullptr;
    int len = 0;
    const int rc = KIVOBDbGet(store, key.c_str(), with_nul_length(key), &buf, &len);
    // Wrapped before rc is checked, so the buffer is handed to owned on every path.
    Malloced<char> owned(static_cast<char *>(buf));
    if (rc != 0)
        return -1;
    std::string_view bytes(owned.get(), static_cast<size_t>(len));
    value.assign(bytes.substr(0, bytes.find('\0')));
    return 0;
}

} // namespace slib::accounts::group
