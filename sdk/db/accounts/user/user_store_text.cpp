#include <cstdint>

#include <sdk/db.h>
#include <sdk/error.h>

#include "user_internal.h"

namespace slib::accounts::user {

namespace {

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
    return KIVOBDbSet(store, k.c_str(), key_length(key), v.c_str(), static_cast<int>(v.size() + 1));
}

int get_current_uid(KIVOBDB *uid_store, int &uid)
{
    void *buf = nullptr;
    int len = 0;
    const int rc = KIVOBDbGet(uid_store, kCurrentUidKey.data(), static_cast<int>(kCurrentUidKey.size()), &buf, &len);
    Malloced<void> owned(buf);
    if (rc != 0)
        return -1;
    if (len != 4) {
        SLIB_ERR(ERR_STORE_READ);
        return -1;
    }
    const auto *bytes = static_cast<const unsigned char *>(buf);
    const uint32_t value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    uid = static_cast<int>(value);
    return 0;
}

int set_current_uid(KIVOBDB *uid_store, int uid)
{
    const auto value = static_cast<uint32_t>(uid);
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    if (KIVOBDbSet(uid_store, kCurrentUidKey.data(), static_cast<int>(kCurrentUidKey.size()), bytes, 4) != 0) {
        SLIB_ERR(ERR_STORE_WRITE);
        return -1;
    }
    return 0;
}

} // namespace slib::accounts::user
