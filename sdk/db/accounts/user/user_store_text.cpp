/*
 * Reads and writes NUL-terminated text records in a user store, and the current-uid counter
 * through the shared id counter helpers. Keys and values are both stored with their terminating
 * NUL.
 */
#include <cstdint>

#include <sdk/db.h>
#include <sdk/error.h>

#include "accounts_internal.h"
#include "user_internal.h"

namespace slib::accounts::user {

namespace {

// Key lengths count the NUL, so "abc" is stored as 4 bytes. get_text and put_text must agree on
// this to find each other's records.
int key_length(std::string_view key)
{
    return static_cast<int>(key.size() + 1);
}

} // namespace

int get_text(KIVOBDB *store, std::string_view key, std::string &value)
{
    const std::string k(key);
    void *buf = nullptr;
    int len = 0;
    const int rc = KIVOBDbGet(store, k.c_str(), key_length(key), &buf, &len);
    Malloced<void> owned(buf);
    if (rc != 0)
        return -1;
    std::string_view text(static_cast<const char *>(buf), static_cast<size_t>(len));
    // A stored line ends at its NUL, however the record was made.
    value.assign(text.substr(0, text.find('\0')));
    return 0;
}

int put_text(KIVOBDB *store, std::string_view key, std::string_view value)
{
    const std::string k(key);
    const std::string v(value);
    // Stores the value with its NUL, so "x" goes in as 2 bytes and an empty value as 1 byte, which
    // passes KIVOBDbSet's length check. A key beginning with '#' is treated by KIVOBDbSet as a
    // bookkeeping record.
    return KIVOBDbSet(store, k.c_str(), key_length(key), v.c_str(), static_cast<int>(v.size() + 1));
}

int get_current_uid(KIVOBDB *uid_store, int &uid)
{
    return slib::accounts::id_counter_get(uid_store, kCurrentUidKey, uid);
}

int set_current_uid(KIVOBDB *uid_store, int uid)
{
    return slib::accounts::id_counter_set(uid_store, kCurrentUidKey, uid);
}

} // namespace slib::accounts::user
