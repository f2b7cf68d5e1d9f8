/*
 * Wraps the store's get, set and delete so that keys and values travel as std::string. Each is
 * stored with its terminating NUL counted in its length.
 */
#include <cstdlib>

#include <sdk/error.h>

#include "group_internal.h"

namespace slib::accounts::group {

namespace {

int with_nul_length(const std::string &text)
{
    return static_cast<int>(text.size()) + 1;
}

} // namespace

int store_get(KIVOBDB *store, const std::string &key, std::string &value)
{
    void *buf = nullptr;
    int len = 0;
    const int rc = KIVOBDbGet(store, key.c_str(), with_nul_length(key), &buf, &len);
    // The buffer is owned before rc is checked, so it is freed whatever the result.
    Malloced<char> owned(static_cast<char *>(buf));
    if (rc != 0)
        return -1;
    std::string_view bytes(owned.get(), static_cast<size_t>(len));
    // The value is cut at its first NUL, which keeps the stored terminator out of the string.
    value.assign(bytes.substr(0, bytes.find('\0')));
    return 0;
}

int store_put(KIVOBDB *store, const std::string &key, std::string_view value)
{
    // Copying the view gives a NUL-terminated buffer whose terminator is stored too.
    const std::string text(value);
    return KIVOBDbSet(store, key.c_str(), with_nul_length(key), text.c_str(), with_nul_length(text));
}

int store_delete(KIVOBDB *store, const std::string &key)
{
    // A key that is already gone counts as success, so deleting twice gives 0.
    if (KIVOBDbDelete(store, key.c_str(), with_nul_length(key)) == 0 || SLIBErrorGet() == ERR_NOT_FOUND)
        return 0;
    return -1;
}

} // namespace slib::accounts::group
