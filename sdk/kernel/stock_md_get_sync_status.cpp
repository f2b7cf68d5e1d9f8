#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

#include "stock.h"

namespace kport::stock {

int md_get_sync_status(int fd, KernelMdSyncStatus &status)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return -1;
    if (!S_ISBLK(st.st_mode)) {
        errno = ENOTTY;
        return -1;
    }
    const std::string md = "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
                           std::to_string(minor(st.st_rdev)) + "/md/";
    // An md device that holds no array (never assembled, or stopped) is not there.
    const auto state = sysfs_attribute(md + "array_state");
    if (!state || *state == "clear" || *state == "inactive") {
        errno = ENODEV;
        return -1;
    }
    // Levels without redundancy (linear, RAID 0) have no sync files: they never sync.
    auto action = sysfs_attribute(md + "sync_action");
    if (!action && errno != ENOENT)
        return -1;
    auto completed = sysfs_attribute(md + "sync_completed");
    if (!completed && errno != ENOENT)
        return -1;
    if (!md_sync_status_parse(action.value_or("idle"), completed.value_or("none"), status)) {
        errno = EIO;
        return -1;
    }
    return 0;
}

}  // namespace kport::stock
