/*
 * Reads the FIS directory of an MTD device as fixed-size records, one after another from the
 * start, until it reaches a record whose first byte is 0xFF. Records are copied into the caller's
 * buffer in order. With a null buffer they are only counted, so a caller can size a buffer first.
 * The record count is the result and the byte total goes to out_size, which is set only on
 * success.
 */
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include <sdk/error.h>
#include <sdk/mtd.h>

#include "mtd_device.h"

namespace {

/* Reads exactly one record; false on a read error or a short read. */
bool read_record(int fd, unsigned char (&record)[KIVO_FIS_RECORD_SIZE])
{
    memset(record, 0, sizeof record);
    size_t got = 0;
    while (got < sizeof record) {
        const ssize_t n = read(fd, record + got, sizeof record - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

} // namespace

extern "C" int KIVOMTDGetPartitionInfo(const char *device, void *buffer, int size, int *out_size)
{
    if (device == nullptr || out_size == nullptr || (buffer != nullptr && size <= 0))
        return MTD_PARAMETER_ERROR();
    const slib::Fd mtd_dev = mtd::open_device(device, O_RDONLY);
    if (!mtd_dev.valid()) {
        SLIB_LOG_FN(LOG_ERR, "fail to open mtd device, errno = %d", errno);
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    unsigned char record[KIVO_FIS_RECORD_SIZE];
    int count = 0;
    for (;;) {
        // Cleared so that a short read at end of file, which sets no errno, logs 0 instead of a
        // stale value.
        errno = 0;
        if (!read_record(mtd_dev.get(), record)) {
            SLIB_LOG_FN(LOG_ERR, "failed to read from %s(errno = %d)", device, errno);
            SLIB_ERR(ERR_READ_FAILED);
            return -1;
        }
        if (record[0] == 0xFF)
            break;
        /* A directory larger than an int can count is not a directory. */
        if (count >= INT_MAX / KIVO_FIS_RECORD_SIZE) {
            SLIB_LOG_FN(LOG_ERR, "not enough memory");
            SLIB_ERR(ERR_BUFFER_TOO_SMALL);
            return -1;
        }
        ++count;
        if (buffer == nullptr)
            continue;
        // The buffer must hold every record whole; a partial last slot fails instead of taking a
        // truncated copy.
        if (count * KIVO_FIS_RECORD_SIZE > size) {
            SLIB_LOG_FN(LOG_ERR, "not enough memory");
            SLIB_ERR(ERR_BUFFER_TOO_SMALL);
            return -1;
        }
        memcpy(static_cast<unsigned char *>(buffer) + (count - 1) * KIVO_FIS_RECORD_SIZE, record, sizeof record);
    }
    *out_size = count * KIVO_FIS_RECORD_SIZE;
    return count;
}
