/*
 * Appends one encoded record to a ring-shaped event log file while holding the log's lock,
 * dropping the oldest records to make room. append_record checks that the record can fit at all,
 * opens and locks the log, and runs an Appender on the descriptor. The Appender reads the header,
 * or rebuilds it. Then it places the record at the end offset, drops the oldest records while the
 * ring is wrapped, or writes a wrap marker and restarts the ring at the top. Each stored start,
 * end or header is synced before the next step relies on it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "log_internal.h"

namespace slib::events {

namespace {

// The failing step's own line goes to the system log.
#define LOG_WRITE_FAILED(path)                                              \
    do {                                                                    \
        SLIB_ERR(ERR_WRITE_FAILED);                                         \
        SLIB_LOG_AT(LOG_ERR, "writing the event log %s failed", (path));    \
    } while (0)

#define LOG_CHAIN_BROKEN(path, offset)                                                     \
    do {                                                                                   \
        SLIB_ERR(ERR_MALFORMED);                                                           \
        SLIB_LOG_AT(LOG_ERR, "event log %s: no record at offset %u", (path), (offset));    \
    } while (0)

/* One append under the log's lock. The end field is stored only after the record is on disk,
 * and start only moves past records before they are overwritten, so a log cut short at any
 * step still reads back as whole records. */
class Appender {
public:
    // Keeps a reference to record, so the record must outlive the Appender; append_record keeps it
    // alive by using the Appender only as a temporary.
    Appender(int fd, const char *path, uint32_t limit, const std::vector<unsigned char> &record)
        : fd_(fd), path_(path), limit_(limit), record_(record), length_(static_cast<uint32_t>(record.size()))
    {
    }

    // Each pass of the loop places the record, wraps, or fails. Only the wrapped case loops again,
    // after dropping one record.
    int run()
    {
        if (!load_header())
            return -1;
        for (;;) {
            if (ring_.wrapped()) {
                // When wrapped, the gap from end up to start is free. The strict test keeps end
                // from reaching start, which would read as an empty ring. Example: end 100, start
                // 160, length 60 is not less than 60, so the oldest record is dropped first.
                if (length_ < ring_.start - ring_.end)
                    return place(ring_.end);
                if (!drop_oldest())
                    return -1;
                continue;
            }
            // The sum is widened to 64 bits so it cannot overflow. It also keeps two bytes after
            // the record, so a later wrap marker still fits before limit. Example: limit 4096, end
            // 4000, length 90 gives 4092, so the record is placed.
            if (static_cast<uint64_t>(ring_.end) + length_ + kMarkerSize <= limit_)
                return place(ring_.end);
            return wrap();
        }
    }

private:
    // size_ grows with each write, so later slot_at calls see bytes written during this append.
    bool write(uint32_t offset, const void *buf, size_t count)
    {
        if (!write_at(fd_, offset, buf, count))
            return false;
        size_ = std::max<uint64_t>(size_, offset + count);
        return true;
    }

    bool load_header()
    {
        struct stat st;
        if (fstat(fd_, &st) != 0) {
            SLIB_ERR(ERR_STAT_FAILED);
            return false;
        }
        size_ = static_cast<uint64_t>(st.st_size);
        HeaderState state = read_header(fd_, size_, ring_);
        if (state == HeaderState::read_error) {
            SLIB_ERR(ERR_READ_FAILED);
            SLIB_LOG_AT(LOG_ERR, "event log %s: header unreadable", path_);
            return false;
        }
        // A file without the magic gets a new header. A file whose offsets fail the check keeps
        // its magic, but its ring is reset to empty.
        if (state == HeaderState::not_a_log && !make_header()) {
            LOG_WRITE_FAILED(path_);
            return false;
        }
        if (state == HeaderState::bad_offsets && !store_ring(kHeaderSize, kHeaderSize)) {
            LOG_WRITE_FAILED(path_);
            return false;
        }
        return true;
    }

    // The whole header in one write, so that no reader sees the magic without the offsets;
    // the reserved word stays as it is.
    bool make_header()
    {
        unsigned char header[kHeaderSize] = {};
        // Bytes 4 to 7 are copied only when the file already holds them; a shorter file gets zeros
        // there.
        if (size_ >= 8 && !read_at(fd_, 4, header + 4, 4))
            return false;
        std::copy_n(KIVO_LOG_MAGIC, 4, header);
        put_u32(header + kStartField, kHeaderSize);
        put_u32(header + kEndField, kHeaderSize);
        if (!write(0, header, sizeof header) || fsync(fd_) != 0)
            return false;
        ring_ = {kHeaderSize, kHeaderSize};
        return true;
    }

    // Start and end go out in one 8-byte write; this relies on the end field directly following
    // the start field (offsets 8 and 12).
    bool store_ring(uint32_t start, uint32_t end)
    {
        unsigned char fields[8];
        put_u32(fields, start);
        put_u32(fields + 4, end);
        if (!write(kStartField, fields, sizeof fields) || fsync(fd_) != 0)
            return false;
        ring_ = {start, end};
        return true;
    }

    bool store_start(uint32_t start)
    {
        if (!write_u32_at(fd_, kStartField, start) || fsync(fd_) != 0) {
            LOG_WRITE_FAILED(path_);
            return false;
        }
        ring_.start = start;
        return true;
    }

    // Wrapped: the oldest record gives way; past the wrap marker the rest starts at the top.
    bool drop_oldest()
    {
        uint16_t dropped = 0;
        switch (slot_at(fd_, size_, ring_.start, dropped)) {
        case Slot::record:
            // A record's length is its full size, so start moves to the next record.
            return store_start(ring_.start + dropped);
        case Slot::marker:
            // The marker means the chain continues at the top of the record area.
            return store_start(kHeaderSize);
        case Slot::broken:
            LOG_CHAIN_BROKEN(path_, ring_.start);
            return false;
        case Slot::read_error:
            break;
        }
        SLIB_ERR(ERR_READ_FAILED);
        return false;
    }

    // The record does not fit before the limit: mark the wrap and make room at the top.
    int wrap()
    {
        // Two zero bytes read back as a zero length, which slot_at takes as the marker.
        const unsigned char marker[kMarkerSize] = {0, 0};
        if (!write(ring_.end, marker, sizeof marker)) {
            LOG_WRITE_FAILED(path_);
            return -1;
        }
        // Records at the top give way until start lies beyond the bytes the new record will cover.
        // Equality also drops a record, so end cannot land on start.
        while (ring_.start <= kHeaderSize + length_) {
            if (ring_.start == ring_.end) {
                // Every record gave way: the log starts anew.
                if (!store_ring(kHeaderSize, kHeaderSize)) {
                    LOG_WRITE_FAILED(path_);
                    return -1;
                }
                break;
            }
            uint16_t dropped = 0;
            Slot slot = slot_at(fd_, size_, ring_.start, dropped);
            // While the ring is not wrapped, every record lies between start and end; anything
            // else means the chain is broken.
            if (slot != Slot::record || ring_.start + dropped > ring_.end) {
                LOG_CHAIN_BROKEN(path_, ring_.start);
                return -1;
            }
            if (!store_start(ring_.start + dropped))
                return -1;
        }
        return place(kHeaderSize);
    }

    int place(uint32_t offset)
    {
        // The record is synced before end moves past it. If the append is cut short, end still
        // points before the record.
        if (!write(offset, record_.data(), record_.size()) || fsync(fd_) != 0) {
            LOG_WRITE_FAILED(path_);
            return -1;
        }
        // run returns right after this, so ring_ is not updated.
        if (!write_u32_at(fd_, kEndField, offset + length_)) {
            LOG_WRITE_FAILED(path_);
            return -1;
        }
        return 0;
    }

    int fd_;
    const char *path_;
    uint32_t limit_;
    const std::vector<unsigned char> &record_;
    uint32_t length_;
    // The file size as last seen: taken from fstat and raised by each write. read_header and
    // slot_at check offsets against it.
    uint64_t size_ = 0;
    // The in-memory copy of the header's start and end, updated after each stored change.
    Ring ring_;
};

} // namespace

// Returns 0 once the record is placed, or -1 with the error code set.
int append_record(const char *path, int limit, const std::vector<unsigned char> &record) noexcept
{
    // The limit must hold the header, the record and a two-byte marker. A negative limit, or one
    // too small for these, is refused before the file is touched.
    if (limit < 0 || kHeaderSize + record.size() + kMarkerSize > static_cast<uint32_t>(limit)) {
        SLIB_ERR(ERR_NO_SPACE);
        SLIB_LOG_AT(LOG_ERR, "event log %s: a record of %zu bytes does not fit in %d", path, record.size(), limit);
        return -1;
    }
    // O_CREAT makes the log if it is missing; an empty new file is then given a header by
    // load_header.
    slib::Fd fd = open_locked_log(path, O_RDWR | O_CREAT);
    if (!fd.valid()) {
        // Only an open failure gets this line here; a lock failure just passes its code on.
        if (SLIBErrorGet() == ERR_OPEN_FAILED)
            SLIB_LOG_AT(LOG_ERR, "logfile %s open error while writing!", path);
        return -1;
    }
    int result = Appender(fd.get(), path, static_cast<uint32_t>(limit), record).run();
    // The mode is set only after a successful append.
    if (result == 0)
        fchmod(fd.get(), 0600);
    return result;
}

} // namespace slib::events
