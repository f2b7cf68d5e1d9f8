/*
 * Reads and writes whole buffers at given offsets in a log file, looping or failing instead of
 * returning short counts.
 */
#include <unistd.h>

#include <cerrno>

#include "log_internal.h"

namespace slib::events {

bool read_at(int fd, uint32_t offset, void *buf, size_t count) noexcept
{
    auto *at = static_cast<unsigned char *>(buf);
    while (count > 0) {
        ssize_t got = pread(fd, at, count, offset);
        if (got < 0 && errno == EINTR)
            continue;
        // A zero return, end of file before count bytes are read, fails just like an error.
        if (got <= 0)
            return false;
        at += got;
        offset += static_cast<uint32_t>(got);
        count -= static_cast<size_t>(got);
    }
    return true;
}

bool write_at(int fd, uint32_t offset, const void *buf, size_t count) noexcept
{
    // Unlike read_at, this moves the descriptor's file offset. The write succeeds only if
    // KIVOLogWriteByte reports every byte written.
    if (lseek(fd, offset, SEEK_SET) != static_cast<off_t>(offset))
        return false;
    return KIVOLogWriteByte(fd, buf, static_cast<int>(count)) == static_cast<int>(count);
}

bool write_u32_at(int fd, uint32_t offset, uint32_t value) noexcept
{
    unsigned char field[4];
    put_u32(field, value);
    return write_at(fd, offset, field, sizeof field);
}

} // namespace slib::events
