/*
 * Erases a range of an MTD partition. With the simulator active, the erase is made on the
 * partition's device file; otherwise MEMERASE goes to the real kernel.
 */
#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include <sdk/kernel.h>

#include "sim.h"

#ifdef STORALIS_SIMULATOR
namespace {

// Erased flash reads 0xFF; a corrupt fault leaves one byte of the range otherwise.
long simulate_erase(ksim::Session &session, ksim::MtdPart &part, uint32_t start, uint32_t length)
{
    // The range must lie inside the partition, or the erase fails with EINVAL. A locked partition
    // fails with EROFS.
    if (!ksim::in_partition(part, start, length, true))
        return ksim::fail_with(EINVAL);
    if (part.locked)
        return ksim::fail_with(EROFS);
    std::string bytes;
    std::string path = session.device_path(part.device);
    if (!ksim::read_file(path, &bytes))
        return -1;
    // A device file shorter than the range is first padded with 0xFF. For example, start 0x100 and
    // length 0x200 on a 0x180-byte file grow it to 0x300 bytes.
    if (bytes.size() < uint64_t{start} + length)
        bytes.resize(uint64_t{start} + length, '\xFF');
    std::fill_n(bytes.begin() + start, length, '\xFF');
    // The corrupt offset counts from start. It applies only inside the erased length, and it
    // writes 0x00 when no value is given.
    if (session.corrupt && session.corrupt->offset < length) {
        bytes[start + session.corrupt->offset] = static_cast<char>(session.corrupt->value.value_or(0x00));
        session.corrupted = true;
    }
    return ksim::write_in_place(path, bytes) ? 0 : -1;
}

}  // namespace
#endif

int KernelMtdErase(int fd, uint32_t start, uint32_t length)
{
#ifdef STORALIS_SIMULATOR
    // The request name and its hex start and length go to run_mtd along with the erase callback.
    if (ksim::active())
        return static_cast<int>(ksim::run_mtd("mtd-erase", fd, "start=" + ksim::hex(start) + " length=" + ksim::hex(length),
                                              [&](ksim::Session &session, ksim::MtdPart &part) {
                                                  return simulate_erase(session, part, start, length);
                                              }));
#endif
    // Without the simulator, the range goes straight to MEMERASE on fd.
    struct erase_info_user range = {start, length};
    return ::ioctl(fd, MEMERASE, &range);
}
