#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "log_internal.h"

using namespace slib::events;

namespace {

constexpr size_t kPathMax = 1024;

struct Span {
    uint32_t offset;
    uint16_t length;
};

// The live records, oldest first; false when the chain does not hold.
bool live_records(int fd, uint64_t file_size, std::vector<Span> &records)
{
    Ring ring;
    HeaderState state = read_header(fd, file_size, ring);
    if (state == HeaderState::read_error) {
        SLIB_ERR(ERR_READ_FAILED);
        return false;
    }
    if (state != HeaderState::valid)
        return true; // nothing that can be followed: the log starts anew
    RecordWalk walk(fd, file_size, ring);
    Span span{};
    int more = 0;
    while ((more = walk.next(span.offset, span.length)) > 0)
        records.push_back(span);
    return more == 0;
}

// Index of the oldest record kept: the newest records that fit in size, with room to spare
// for a wrap marker so that the next append does not grow the file past it.
size_t first_kept(const std::vector<Span> &records, int size)
{
    int64_t room = static_cast<int64_t>(size) - kHeaderSize - kMarkerSize;
    size_t first = records.size();
    while (first > 0 && records[first - 1].length <= room) {
        room -= records[first - 1].length;
        --first;
    }
    return first;
}

// The new log: a fresh header and the kept records in order, at temp.
bool write_shrunk(int from, const std::vector<Span> &records, size_t first, int to)
{
    std::vector<unsigned char> buf(KIVO_LOG_RECORD_MAX);
    uint32_t end = kHeaderSize;
    for (size_t i = first; i < records.size(); ++i) {
        const Span &span = records[i];
        if (!read_at(from, span.offset, buf.data(), span.length) || !write_at(to, end, buf.data(), span.length))
            return false;
        end += span.length;
    }
    unsigned char header[kHeaderSize] = {};
    std::copy_n(KIVO_LOG_MAGIC, 4, header);
    put_u32(header + kStartField, kHeaderSize);
    put_u32(header + kEndField, end);
    return write_at(to, 0, header, sizeof header) && fchmod(to, 0600) == 0 && fsync(to) == 0;
}

// Removes the temporary file unless it was renamed over the log.
class TempFile {
public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    ~TempFile()
    {
        if (!path_.empty())
            unlink(path_.c_str());
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    const char *path() const { return path_.c_str(); }
    bool rename_over(const char *target)
    {
        if (rename(path_.c_str(), target) != 0)
            return false;
        path_.clear();
        return true;
    }

private:
    std::string path_;
};

int shrink(const char *path, int size)
{
    // Under the log's lock, so that no append goes to the file being replaced.
    slib::Fd log = open_locked_log(path, O_RDONLY);
    struct stat st;
    if (!log.valid())
        return -1;
    if (fstat(log.get(), &st) != 0) {
        SLIB_ERR(ERR_STAT_FAILED);
        return -1;
    }
    std::vector<Span> records;
    if (!live_records(log.get(), static_cast<uint64_t>(st.st_size), records)) {
        SLIB_LOG_AS("KIVOLogChangeSize", LOG_ERR, "logfile %s cannot be read", path);
        return -1;
    }

    static std::atomic<int> counter{0};
    char name[kPathMax];
    int length = std::snprintf(name, sizeof name, "%s%d-%d", path, static_cast<int>(getpid()), counter++);
    if (length < 0 || static_cast<size_t>(length) >= sizeof name) {
        SLIB_ERR(ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    slib::Fd out(open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.valid()) {
        SLIB_ERR(ERR_OPEN_FAILED);
        SLIB_LOG_AS("KIVOLogChangeSize", LOG_ERR, "cannot create %s", name);
        return -1;
    }
    TempFile temp(name);
    if (!write_shrunk(log.get(), records, first_kept(records, size), out.get())) {
        SLIB_ERR(ERR_WRITE_FAILED);
        SLIB_LOG_AS("KIVOLogChangeSize", LOG_ERR, "cannot write %s", name);
        return -1;
    }
    if (close(out.release()) != 0) {
        SLIB_ERR(ERR_WRITE_FAILED);
        return -1;
    }
    if (!temp.rename_over(path)) {
        SLIB_ERR(ERR_RENAME_FAILED);
        SLIB_LOG_AS("KIVOLogChangeSize", LOG_ERR, "rename(%s, %s) failed", name, path);
        return -1;
    }
    return 0;
}

} // namespace

extern "C" int KIVOLogChangeSize(int size, int logClass)
{
    const LogClass *cls = log_class(logClass);
    if (cls == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    if (stat(cls->default_file, &st) != 0) {
        SLIBLog(LOG_ERR, "KIVOLogChangeSize : logfile %s not existed", cls->default_file);
        return 0;
    }
    if (st.st_size <= size)
        return 0;
    return SLIB_NO_THROW(-1, [&] { return shrink(cls->default_file, size); });
}
