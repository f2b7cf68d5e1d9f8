#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "stock.h"

namespace kport::stock {

// Device nodes may carry other names than the kernel's (the appliance's names given to
// partitions added later): the node is found by its number.
std::string device_node_of(dev_t dev)
{
    const slib::Dir dir(::opendir("/dev"));
    if (dir) {
        while (const dirent *entry = ::readdir(dir.get())) {
            struct stat st {};
            if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISCHR(st.st_mode) &&
                st.st_rdev == dev)
                return std::string("/dev/") + entry->d_name;
        }
    }
    errno = ENODEV;
    return {};
}

}  // namespace kport::stock
