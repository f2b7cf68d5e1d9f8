/*
 * Writes a buffer to a descriptor with a single write call and returns the bytes written, which
 * can be fewer than count; a negative count or a failed write gives -1.
 */
#include <unistd.h>

#include <sdk/error.h>
#include <sdk/eventlog.h>

extern "C" int KIVOLogWriteByte(int fd, const void *buf, int count)
{
    if (count < 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    ssize_t written = write(fd, buf, static_cast<size_t>(count));
    if (written < 0) {
        SLIB_ERR(ERR_WRITE_FAILED);
        SLIBLog(LOG_ERR, "KIVOLogWriteByte(): write() error!, input count is [%d]", count);
        return -1;
    }
    return static_cast<int>(written);
}
