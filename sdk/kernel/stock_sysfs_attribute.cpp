#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "stock.h"

namespace kport::stock {

std::optional<std::string> sysfs_attribute(const std::string &path)
{
    const slib::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    // Attributes are at most a page; the ones read here are a line.
    char text[256];
    ssize_t n;
    do
        n = ::read(fd.get(), text, sizeof text);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return std::nullopt;
    std::string_view line(text, static_cast<size_t>(n));
    return std::string(line.substr(0, line.find('\n')));
}

}  // namespace kport::stock
