/*
 * Creates or renames a user's home folder under KIVO_USER_HOME_ROOT, only when the system settings
 * enable user homes. update_home_folder moves the folder for a rename and creates it otherwise,
 * and logs errno's text when that fails.
 */
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <sdk/conf.h>
#include <sdk/error.h>

#include "user_internal.h"

namespace slib::accounts::user {

namespace {

bool homes_enabled()
{
    char value[16] = "";
    return SLIBFileGetKeyValue(SLIB_KIVOINFO_PATH, "userHomeEnable", value, sizeof value, 0) > 0 &&
           strcasecmp(value, "yes") == 0;
}

std::string home_of(const std::string &name)
{
    return std::string(KIVO_USER_HOME_ROOT) + "/" + name;
}

// A new folder becomes the user's; the owner is set on the folder itself, never through a link
// someone put there.
int create_home(const UserTexts &user)
{
    const std::string path = home_of(user.name);
    // An existing folder counts as done, and its owner and mode are left as they are.
    if (mkdir(path.c_str(), 0755) != 0)
        return errno == EEXIST ? 0 : -1;
    Fd dir(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.valid() || fchown(dir.get(), static_cast<uid_t>(user.uid), static_cast<gid_t>(user.gid)) != 0 ||
        fchmod(dir.get(), 0755) != 0)
        return -1;
    return 0;
}

int move_home(const SetUser &set)
{
    const std::string from = home_of(set.old_name);
    const std::string to = home_of(set.user.name);
    struct stat st {};
    // When the old home is missing or is not a real directory (lstat does not follow a link), a
    // fresh home is made under the new name instead.
    if (lstat(from.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return create_home(set.user);
    // POSIX rename fails when the target is a non-empty directory, and errno then reaches the log.
    return std::rename(from.c_str(), to.c_str());
}

} // namespace

int update_home_folder(const SetUser &set)
{
    if (!homes_enabled())
        return 0;
    // An empty old_name is a new user, and an unchanged name is no rename.
    const bool rename = !set.old_name.empty() && set.old_name != set.user.name;
    if ((rename ? move_home(set) : create_home(set.user)) == 0)
        return 0;
    SLIB_LOG_AT(LOG_ERR, "home of [%s] failed: %m", set.user.name.c_str());
    return -1;
}

} // namespace slib::accounts::user
