/* Shared by the MTD functions: one open partition device, closed on scope exit. */
#ifndef SDK_MTD_DEVICE_H
#define SDK_MTD_DEVICE_H

#include <fcntl.h>
#include <unistd.h>

namespace mtd {

class Device {
public:
    Device(const char *path, int flags) : fd_(open(path, flags | O_CLOEXEC)) {}
    ~Device()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace mtd

#endif
