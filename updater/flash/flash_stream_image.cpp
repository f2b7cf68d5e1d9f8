/*
 * Copies an image file to a device chunk by chunk. Each chunk and its offset go to a
 * caller-supplied action that does the device write. The bytes of each accepted chunk are added to
 * the shared write progress, which is reported as it changes.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "flash/flash.h"
#include "run/run.h"

namespace flash {


int stream_image(const char *caller, const char *source, const char *device, int device_flags,
                 uint64_t needed, size_t chunk, ChunkAction on_chunk, void *context)
{
    // A null path or a zero needed or chunk fails before anything is opened.
    if (source == nullptr || device == nullptr || needed == 0 || chunk == 0)
        return -1;
    const slib::Fd image(open(source, O_RDONLY | O_CLOEXEC));
    if (image.get() < 1) {
        UPDT_LOG_AT_AS(caller, LOG_ERR, "open [%s] error: (%d) %s.", source, errno, strerror(errno));
        return -1;
    }
    const slib::Fd flash_fd(open(device, device_flags | O_CLOEXEC));
    if (flash_fd.get() < 1) {
        UPDT_LOG_AT_AS(caller, LOG_ERR, "open [%s] error: (%d) %s.", device, errno, strerror(errno));
        return -1;
    }
    // Allocated with nothrow, so a failed allocation is logged and returned as -1 instead of
    // throwing.
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[chunk]);
    if (!buffer) {
        UPDT_LOG_AT_AS(caller, LOG_ERR, "malloc [%d] fail: (%d) %s.", int(chunk), ENOMEM, strerror(ENOMEM));
        return -1;
    }
    /* Never past needed: the plan sized the partition for that many bytes. */
    uint64_t offset = 0;
    while (offset < needed) {
        // Each read asks for at most the bytes still needed. For example, chunk 0x10000 with
        // 0x18000 needed reads 0x10000, then 0x8000.
        const ssize_t got = read(image.get(), buffer.get(), size_t(std::min<uint64_t>(chunk, needed - offset)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            UPDT_LOG_AT_AS(caller, LOG_ERR, "read file [%s] error: (%d) %s.", source, errno, strerror(errno));
            return -1;
        }
        // End of file before needed ends the loop, and the shortfall is logged below.
        if (got == 0)
            break;
        // A false from on_chunk ends the copy with -1, and that chunk's bytes are not counted.
        if (!on_chunk(context, flash_fd.get(), buffer.get(), size_t(got), offset))
            return -1;
        offset += uint64_t(got);
        write_progress().done += uint64_t(got);
        report_write_progress();
    }
    if (offset != needed) {
        UPDT_LOG_AT_AS(caller, LOG_ERR, "read file [%s] only %llu bytes, %llu bytes needed: (%d) %s.", source,
                   (unsigned long long)offset, (unsigned long long)needed, errno, strerror(errno));
    }
    return 0;
}

} // namespace flash
