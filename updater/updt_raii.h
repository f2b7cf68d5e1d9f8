// Owning handles for the update program's own files.
#ifndef UPDATER_UPDT_RAII_H
#define UPDATER_UPDT_RAII_H

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

// Deleter that lets unique_ptr close a FILE with fclose; unique_ptr never calls it for null.
struct UpdtFileCloser {
    void operator()(FILE *file) const { fclose(file); }
};
using UpdtFile = std::unique_ptr<FILE, UpdtFileCloser>;

// Pipes opened by popen need pclose, which also waits for the child; fclose would not.
struct UpdtPipeCloser {
    void operator()(FILE *pipe) const { pclose(pipe); }
};
using UpdtPipe = std::unique_ptr<FILE, UpdtPipeCloser>;

struct UpdtDirCloser {
    void operator()(DIR *dir) const { closedir(dir); }
};
using UpdtDir = std::unique_ptr<DIR, UpdtDirCloser>;

// A descriptor closed when it goes out of scope.
class UpdtFd {
public:
    UpdtFd() = default;
    // Takes ownership of fd; any negative value means no descriptor.
    explicit UpdtFd(int fd) : fd_(fd) {}
    ~UpdtFd() { reset(); }
    // Copying is deleted so that one descriptor is never closed by two objects.
    UpdtFd(const UpdtFd &) = delete;
    UpdtFd &operator=(const UpdtFd &) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes the held descriptor, if any, before taking fd, so replacing it leaks nothing.
    void reset(int fd = -1)
    {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = fd;
    }
    // Gives up ownership without closing; the caller must close the returned descriptor.
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

#endif
