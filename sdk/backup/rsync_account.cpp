#include <cstring>

#include "backup_internal.h"

namespace slib::backup {

namespace {

// "name:" begins the account's secrets line, read with a key buffer of 16 bytes.
constexpr size_t kKeySize = 16;

} // namespace

bool rsync_name_valid(const char *name) noexcept
{
    // A line beginning with "#" or ";" is a comment to the secrets reader; "@" names a group.
    if (name == nullptr || *name == '\0' || *name == '#' || *name == ';' || *name == '@')
        return false;
    const std::string_view text(name);
    return text.size() + 1 < kKeySize && text.find_first_of(":, \t\r\n") == std::string_view::npos;
}

bool rsync_secret_valid(const char *secret) noexcept
{
    return secret != nullptr && *secret != '\0' && std::string_view(secret).find_first_of(":,\r\n") == std::string_view::npos;
}

std::string rsync_account(const char *name)
{
    return std::strcmp(name, "admin") == 0 ? "root" : name;
}

} // namespace slib::backup
