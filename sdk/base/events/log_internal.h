/* Pieces shared by the event log functions: the log classes, the little-endian fields of the
 * file, opening and locking a log, the walk over its live records, and appending one record. */
#ifndef SDK_EVENTS_LOG_INTERNAL_H
#define SDK_EVENTS_LOG_INTERNAL_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sdk/eventlog.h>
#include <sdk/internal/toolkit.h>

namespace slib::events {

/* Where the events of one class go, and the size limit they get when no setting says. */
struct LogClass {
    const char *file_key;
    const char *size_key;
    const char *default_file;
    int default_size;
};
/* Null for class 4 and for classes outside 1..8. */
SLIB_HIDDEN const LogClass *log_class(int logClass) noexcept;

inline constexpr uint32_t kHeaderSize = KIVO_LOG_HEADER_SIZE;
inline constexpr uint32_t kRecordHeadSize = KIVO_LOG_RECORD_HEAD_SIZE;
inline constexpr uint32_t kMarkerSize = 2;
inline constexpr uint32_t kStartField = 8;
inline constexpr uint32_t kEndField = 12;

inline void put_u16(unsigned char *at, uint32_t value) noexcept
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}
inline void put_u32(unsigned char *at, uint32_t value) noexcept
{
    put_u16(at, value & 0xFFFF);
    put_u16(at + 2, value >> 16);
}
inline uint16_t get_u16(const unsigned char *at) noexcept
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}
inline uint32_t get_u32(const unsigned char *at) noexcept
{
    return get_u16(at) | (static_cast<uint32_t>(get_u16(at + 2)) << 16);
}

/* Whole reads and writes at an offset; a write goes through KIVOLogWriteByte. */
SLIB_HIDDEN bool read_at(int fd, uint32_t offset, void *buf, size_t count) noexcept;
SLIB_HIDDEN bool write_at(int fd, uint32_t offset, const void *buf, size_t count) noexcept;
SLIB_HIDDEN bool write_u32_at(int fd, uint32_t offset, uint32_t value) noexcept;

/* Offsets of the oldest record and of the next one. */
struct Ring {
    uint32_t start = kHeaderSize;
    uint32_t end = kHeaderSize;
    bool wrapped() const noexcept { return end < start; }
};

enum class HeaderState { valid, not_a_log, bad_offsets, read_error };
/* The magic, then start and end, each within the record area of a file of file_size bytes. */
SLIB_HIDDEN HeaderState read_header(int fd, uint64_t file_size, Ring &ring) noexcept;

enum class Slot { record, marker, broken, read_error };
/* What lies at offset: a record (length set), the wrap marker (a zero length, or no room for
 * a length before the end of the file), or something no record chain holds. */
SLIB_HIDDEN Slot slot_at(int fd, uint64_t file_size, uint32_t offset, uint16_t &length) noexcept;

/* The live records from start to end, oldest first, following the wrap marker once. */
class SLIB_HIDDEN RecordWalk {
public:
    RecordWalk(int fd, uint64_t file_size, Ring ring) noexcept
        : fd_(fd), size_(file_size), ring_(ring), pos_(ring.start)
    {
    }
    /* 1 with the next record's offset and length, 0 after the last, -1 with the error code
     * set (0x4000 a chain that does not hold, 0x0A00 a read error). */
    int next(uint32_t &offset, uint16_t &length) noexcept;

private:
    int fd_;
    uint64_t size_;
    Ring ring_;
    uint32_t pos_;
    bool passed_marker_ = false;
};

/* Opens a log (retried 10 times, a second apart), takes its lock, waiting for it, and makes
 * sure the path still names the file locked (a shrink renames a new one over it). Invalid on
 * failure, with the code set. */
SLIB_HIDDEN slib::Fd open_locked_log(const char *path, int flags) noexcept;

/* A record of the given fields; empty when it would be longer than a record can be. */
struct EventFields {
    uint16_t severity;
    uint32_t time;
    uint32_t event_code;
    std::string program;
    std::string user;
    std::string text[4];
};
SLIB_HIDDEN std::vector<unsigned char> encode_record(const EventFields &fields);

/* Appends a record to the log file at path, which holds at most limit bytes: the oldest
 * records give way. 0 or -1. */
SLIB_HIDDEN int append_record(const char *path, int limit, const std::vector<unsigned char> &record) noexcept;

/* The name the events of this process are recorded under. The user database is to answer
 * here once it is part of the library; until then the C library's account lookup does. */
SLIB_HIDDEN std::string log_user_name();

} // namespace slib::events

#endif
