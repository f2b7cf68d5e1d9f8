/*
 * Writes an image file to a flash device through flash::stream_image, which opens the device
 * write-only and hands each chunk to write_chunk; the CopyTarget passed as context lets the
 * callback name the device when a write fails.
 */
#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "flash/flash.h"
#include "run/run.h"

namespace {

// The helpers log under the public function's name.
constexpr const char *kName = "UPDTCopyFile";

struct CopyTarget {
    const char *device;
};

// The trailing offset is unused; a false return reports the failed write back to stream_image.
bool write_chunk(void *context, int device_fd, const char *data, size_t length, uint64_t)
{
    if (flash::write_to_flash(device_fd, data, length))
        return true;
    const char *device = static_cast<CopyTarget *>(context)->device;
    UPDT_LOG_AT_AS(kName, LOG_ERR, "write file [%s] error: (%d) %s.", device,
            errno, strerror(errno));
    return false;
}

} // namespace

extern "C" int UPDTCopyFile(const char *source, const char *device, uint64_t needed, size_t chunk)
{
    CopyTarget target{device};
    return flash::stream_image(__func__, source, device, O_WRONLY, needed, chunk, write_chunk, &target);
}
