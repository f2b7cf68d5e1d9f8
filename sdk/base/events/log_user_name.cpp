#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "log_internal.h"

namespace slib::events {

namespace {

// The account name of uid; "" when there is none.
std::string account_name(uid_t uid)
{
    // The seam for the user database: once it is part of the library, its lookup by uid
    // answers here instead of the C library's.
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

} // namespace

std::string log_user_name()
{
    const char *from_env = std::getenv("USERNAME");
    std::string name = from_env != nullptr ? std::string(from_env) : account_name(getuid());
    // The administrator's events are shown under the name the web interface uses.
    return name == "root" ? "admin" : name;
}

} // namespace slib::events
