/*
 * Checks that a device holds the same bytes as an image file. UPDTVerifyFile allocates one buffer
 * of chunk bytes and passes it, with both names, to flash::stream_image. That function reads the
 * image in chunks and calls compare_chunk for each one. compare_chunk reads the same length from
 * the device descriptor into the buffer and compares the two. A short device read or any differing
 * byte stops the stream with a logged error.
 */
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "flash/flash.h"
#include "run/run.h"

namespace {

// The helpers log under the public function's name.
constexpr const char *kName = "UPDTVerifyFile";

struct VerifyTarget {
    const char *source;
    const char *device;
    char *found; /* one chunk */
};

bool compare_chunk(void *context, int device_fd, const char *data, size_t length, uint64_t offset)
{
    const auto &target = *static_cast<VerifyTarget *>(context);
    if (flash::read_full(device_fd, target.found, length) != ssize_t(length)) {
        UPDT_LOG_AT_AS(kName, LOG_ERR, "read file [%s] error: (%d) %s.", target.device, errno, strerror(errno));
        return false;
    }
    if (memcmp(data, target.found, length) != 0) {
        UPDT_LOG_AT_AS(kName, LOG_ERR, "compare file [%s] vs [%s] error at offset 0x%llX", target.source, target.device, (unsigned long long)offset);
        return false;
    }
    return true;
}

} // namespace

extern "C" int UPDTVerifyFile(const char *source, const char *device, uint64_t needed, size_t chunk)
{
    // A zero chunk is refused without a log, before anything is allocated or opened.
    if (chunk == 0)
        return -1;
    const std::unique_ptr<char[]> found(new (std::nothrow) char[chunk]);
    if (!found) {
        UPDT_LOG_AT_FN(LOG_ERR, "malloc [%d] fail: (%d) %s.", int(chunk), ENOMEM, strerror(ENOMEM));
        return -1;
    }
    VerifyTarget target{source, device, found.get()};
    return flash::stream_image(__func__, source, device, O_RDONLY, needed, chunk, compare_chunk, &target);
}
