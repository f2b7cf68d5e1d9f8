/* Shared by the MTD functions: one open partition device, closed on scope exit,
 * and the steps every partition request starts with. */
#ifndef SDK_MTD_DEVICE_H
#define SDK_MTD_DEVICE_H

#include <fcntl.h>
#include <unistd.h>

#include <sdk/error.h>
#include <sdk/mtd.h>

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

/* The public function a shared step works for: its failures are logged and
 * set under that function's name, source file and line. */
struct Site {
    const char *function;
    const char *file;
    int line;
};
#define MTD_SITE (mtd::Site{__func__, SLIB_SOURCE, __LINE__})

/* Logs "parameter error" and sets ERR_BAD_PARAMETER; -1. */
__attribute__((visibility("hidden"))) int parameter_error(const Site &site);
/* False (logged, ERR_OPEN_FAILED set) when the read-write open failed. */
__attribute__((visibility("hidden"))) bool opened_for_write(const Device &device, const char *path,
                                                            const Site &site);
/* The partition's geometry; false (logged, ERR_SYSTEM set) when it cannot be had. */
__attribute__((visibility("hidden"))) bool read_info(const Device &device, const char *path,
                                                     KIVO_MTD_INFO &info, const Site &site);

} // namespace mtd

#endif
