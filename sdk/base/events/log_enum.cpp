/*
 * Enumerates the live records of an event log, oldest first, handing each decoded record to a
 * callback. KIVOLogEnum checks the path and runs walk so that no exception escapes. walk opens the
 * file, takes a shared lock, checks the header and follows the record chain with RecordWalk. It
 * reads each record whole and decodes it before the callback sees it. The result is the number of
 * records handed over, or -1 with the error code set.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "log_internal.h"

using namespace slib::events;

namespace {

// The fields of one record read back; false when its lengths do not add up to its own.
bool decode(const unsigned char *bytes, uint32_t offset, uint16_t length, std::string (&texts)[6],
            KIVOLOGRECORD &record)
{
    // Offsets in the record head of the six string lengths, in the same order as the strings that
    // follow the head.
    static constexpr int kLengthAt[6] = {8, 10, 16, 18, 20, 22};
    uint32_t at = kRecordHeadSize;
    for (int i = 0; i < 6; ++i) {
        uint16_t size = get_u16(bytes + kLengthAt[i]);
        // Each string must end within the record, and together the strings must fill it exactly,
        // so stray bytes after the last string also fail.
        if (at + size > length)
            return false;
        texts[i].assign(reinterpret_cast<const char *>(bytes + at), size);
        at += size;
    }
    if (at != length)
        return false;
    record.offset = offset;
    record.length = length;
    record.severity = get_u16(bytes + 2);
    record.time = get_u32(bytes + 4);
    record.eventCode = get_u32(bytes + 12);
    KIVOLOGTEXT *fields[6] = {&record.program, &record.user, &record.text[0],
                              &record.text[1], &record.text[2], &record.text[3]};
    // The record's text fields point into texts, so they hold only until the next record is
    // decoded, that is, during the callback.
    for (int i = 0; i < 6; ++i)
        *fields[i] = {texts[i].c_str(), static_cast<unsigned short>(texts[i].size())};
    return true;
}

int walk(const char *path, KIVOLogEnumFn fn, void *context)
{
    slib::Fd fd(open(path, O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    // A shared lock: no append is half done while the records are read.
    while (flock(fd.get(), LOCK_SH) != 0 && errno == EINTR) {
    }
    // An empty file counts as a log with zero records.
    if (st.st_size == 0)
        return 0; // made, but no record yet
    Ring ring;
    switch (read_header(fd.get(), static_cast<uint64_t>(st.st_size), ring)) {
    case HeaderState::valid:
        break;
    case HeaderState::read_error:
        SLIB_ERR(ERR_READ_FAILED);
        return -1;
    default:
        SLIB_ERR(ERR_MALFORMED);
        return -1;
    }
    RecordWalk records(fd.get(), static_cast<uint64_t>(st.st_size), ring);
    // The buffer is sized for the largest record, so any length the walk yields fits.
    std::vector<unsigned char> bytes(KIVO_LOG_RECORD_MAX);
    std::string texts[6];
    int count = 0;
    uint32_t offset = 0;
    uint16_t length = 0;
    int more = 0;
    while ((more = records.next(offset, length)) > 0) {
        KIVOLOGRECORD record{};
        if (!read_at(fd.get(), offset, bytes.data(), length)) {
            SLIB_ERR(ERR_READ_FAILED);
            return -1;
        }
        if (!decode(bytes.data(), offset, length, texts, record)) {
            SLIB_ERR(ERR_MALFORMED);
            return -1;
        }
        ++count;
        // A nonzero return from the callback stops the walk, and the record just handed over still
        // counts. A null fn only counts the records.
        if (fn != nullptr && fn(&record, context) != 0)
            break;
    }
    // -1 only when the chain or a read failed; stopping early at the callback still returns the
    // count.
    return more < 0 ? -1 : count;
}

} // namespace

extern "C" int KIVOLogEnum(const char *path, KIVOLogEnumFn fn, void *context)
{
    if (path == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] { return walk(path, fn, context); });
}
