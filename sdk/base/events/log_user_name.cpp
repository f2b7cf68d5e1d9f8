#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <sdk/internal/event_user_name.h>

#include "log_internal.h"

namespace slib::events {

namespace {

// The C library's answer; "" when there is none.
std::string system_account_name(uid_t uid)
{
    std::vector<char> buf(1024);
    for (;;) {
        passwd entry{};
        passwd *found = nullptr;
        int error = getpwuid_r(uid, &entry, buf.data(), buf.size(), &found);
        if (error == ERANGE && buf.size() < (1U << 20)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        return error == 0 && found != nullptr ? std::string(found->pw_name) : std::string();
    }
}

UserNameLookup installed_lookup = nullptr;

} // namespace

void set_user_name_lookup(UserNameLookup lookup) noexcept
{
    installed_lookup = lookup;
}

std::string log_user_name()
{
    const char *from_env = std::getenv("USERNAME");
    std::string name;
    if (from_env != nullptr)
        name = from_env;
    else
        name = installed_lookup != nullptr ? installed_lookup(getuid()) : system_account_name(getuid());
    // The administrator's events are shown under the name the web interface uses.
    return name == "root" ? "admin" : name;
}

} // namespace slib::events
