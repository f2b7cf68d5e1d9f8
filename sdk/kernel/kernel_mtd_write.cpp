#include <unistd.h>

#include <cerrno>
#include <string>

#include <sdk/kernel.h>

#include "sim.h"

#ifdef STORALIS_SIMULATOR
namespace {

// A write reaches at most the end of the partition, as on the MTD character device.
long simulate_write(ksim::Session &session, ksim::MtdPart &part, int fd, off_t offset, const void *buffer, size_t count)
{
    if (part.locked)
        return ksim::fail_with(EROFS);
    if (offset < 0 || static_cast<uint64_t>(offset) >= part.size)
        return count ? ksim::fail_with(ENOSPC) : 0;
    size_t room = static_cast<size_t>(part.size - static_cast<uint64_t>(offset));
    std::string data(static_cast<const char *>(buffer), count < room ? count : room);
    if (session.corrupt && session.corrupt->offset < data.size()) {
        char &byte = data[session.corrupt->offset];
        byte = session.corrupt->value ? static_cast<char>(*session.corrupt->value) : static_cast<char>(~byte);
        session.corrupted = true;
    }
    return ::write(fd, data.data(), data.size());
}

}  // namespace
#endif

ssize_t KernelMtdWrite(int fd, const void *buffer, size_t count)
{
#ifdef STORALIS_SIMULATOR
    if (ksim::active()) {
        if (!buffer && count) {
            errno = EFAULT;
            return -1;
        }
        off_t offset = ::lseek(fd, 0, SEEK_CUR);
        ksim::Target target;
        target.kind = ksim::TargetKind::mtd_fd;
        target.fd = fd;
        target.unknown_ok = true;  // a plain file is written as it is
        return ksim::run("mtd-write", target,
                         "offset=" + ksim::hex(offset < 0 ? 0 : static_cast<uint64_t>(offset)) + " count=" + std::to_string(count),
                         [&](ksim::Session &session, const ksim::Target &t) -> long {
                             if (t.index < 0)
                                 return ::write(fd, buffer, count);
                             return simulate_write(session, session.state.mtd[static_cast<size_t>(t.index)], fd, offset,
                                                   buffer, count);
                         });
    }
#endif
    return ::write(fd, buffer, count);
}
