// Pieces shared by the sandbox's source files.
#pragma once

#include <unistd.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace storalis::test::detail {

// Owns one descriptor; closes it when replaced or destroyed.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};
Pipe make_pipe();  // both ends close-on-exec

// Throws std::system_error for errno with "what: path".
[[noreturn]] void throw_errno(std::string_view what, std::string_view path);

bool write_all(int fd, std::string_view data);
std::string read_file(const std::string& host_path);  // throws when it cannot be read
void write_file(const std::string& host_path, std::string_view text, mode_t mode);

// The descriptor the current sandbox child reports on (-1 outside one).
int& report_fd();

// Device nodes of the host that the sandbox's /dev shows (bound over empty files of the scenario).
inline constexpr std::array<std::string_view, 6> kHostDevices = {"null", "zero", "full", "random",
                                                                 "urandom", "tty"};

// Where the sandbox's own bookkeeping lives, as appliance paths under /dev.
inline constexpr std::string_view kToolDir = "/dev/.storalis/tools";

}  // namespace storalis::test::detail
