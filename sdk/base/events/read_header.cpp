/*
 * Decides whether a file is a log by its magic bytes and, if it is, loads the ring's start and end
 * offsets from its header.
 */
#include <cstring>

#include "log_internal.h"

namespace slib::events {

HeaderState read_header(int fd, uint64_t file_size, Ring &ring) noexcept
{
    unsigned char header[kHeaderSize];
    // Only the four magic bytes are checked first, so a short file that is not a log reports
    // not_a_log rather than bad_offsets.
    if (file_size < 4)
        return HeaderState::not_a_log;
    if (!read_at(fd, 0, header, 4))
        return HeaderState::read_error;
    if (std::memcmp(header, KIVO_LOG_MAGIC, 4) != 0)
        return HeaderState::not_a_log;
    // A file with the magic but shorter than a full header cannot hold valid offsets.
    if (file_size < kHeaderSize)
        return HeaderState::bad_offsets;
    if (!read_at(fd, 0, header, kHeaderSize))
        return HeaderState::read_error;
    ring.start = get_u32(header + kStartField);
    ring.end = get_u32(header + kEndField);
    // Offsets outside the file describe some other file: the log cannot be followed from them.
    auto inside = [&](uint32_t offset) { return offset >= kHeaderSize && offset <= file_size; };
    // An offset equal to file_size passes, as the very end of the file. ring is filled even when
    // bad_offsets is returned.
    return inside(ring.start) && inside(ring.end) ? HeaderState::valid : HeaderState::bad_offsets;
}

} // namespace slib::events
