#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "lvm_internal.h"

namespace {

// Writes the value as "echo" would, newline included; 0 or an errno value.
int WriteSysfsValue(const char *path, int value)
{
    slib::Fd fd(open(path, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid())
        return errno;
    std::string text = std::to_string(value) + "\n";
    ssize_t written = write(fd.get(), text.data(), text.size());
    int err = written == static_cast<ssize_t>(text.size()) ? 0 : written < 0 ? errno : EIO;
    // sysfs reports a rejected value on close too.
    if (close(fd.release()) != 0 && err == 0)
        err = errno;
    return err;
}

} // namespace

extern "C" int KIVORaidMdStripeCacheSizeSet(const char *md_path, int size)
{
    if (!vgsmith::HasPrefix(md_path, "/dev/md")) {
        SLIB_LOG_AT(LOG_ERR, "illegal device path: %s ", md_path ? md_path : "NULL");
        return -1;
    }
    const char *slash = std::strrchr(md_path, '/');
    const char *name = slash + 1;
    char sysfs[128];
    int length = snprintf(sysfs, sizeof(sysfs), "/sys/block/%s/md/stripe_cache_size", name);
    // A name that is no directory entry of its own, or a path cut short, would name another file.
    if (!*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || length < 0 ||
        length >= static_cast<int>(sizeof(sysfs))) {
        SLIB_LOG_AT(LOG_ERR, "Illegal path : '%s', skip setting stripe size. ", md_path);
        return -1;
    }
    // Arrays without a stripe cache (RAID 0, RAID 1, linear) have no such file.
    if (access(sysfs, F_OK) != 0)
        return 0;
    int err = SLIB_NO_THROW(ENOMEM, [&]() { return WriteSysfsValue(sysfs, size); });
    if (err != 0) {
        SLIB_LOG_AT(LOG_ERR, "Failed to change stripe cache size of '%s', WEXITSTATUS(err)=%d", sysfs, err);
        return -1;
    }
    return 0;
}
