#include <sys/ioctl.h>

#include <cerrno>

#include <sdk/kernel.h>

#include "sim.h"

#ifdef STORALIS_SIMULATOR
namespace {

// The device file keeps being the partition's bytes: flush every device file
// into the flash, move the extent, rewrite the device files from the flash.
long simulate_modify_size(ksim::Session &session, ksim::MtdPart &part, uint32_t address, uint32_t length)
{
    if (session.state.layout != ksim::Layout::fis)
        return ksim::fail_with(ENOTTY);
    if (uint64_t{address} + length > session.state.flash_size)
        return ksim::fail_with(EINVAL);
    if (!ksim::flush_devices(session))
        return -1;
    part.address = address;
    part.size = length;
    session.dirty = true;
    return ksim::materialize_devices(session) ? 0 : -1;
}

}  // namespace
#endif

int KernelMtdModifyPartitionSize(int fd, uint32_t address, uint32_t length)
{
#ifdef STORALIS_SIMULATOR
    if (ksim::active())
        return static_cast<int>(ksim::run_mtd("mtd-modify-size", fd,
                                              "address=" + ksim::hex(address) + " length=" + ksim::hex(length),
                                              [&](ksim::Session &session, ksim::MtdPart &part) {
                                                  return simulate_modify_size(session, part, address, length);
                                              }));
#endif
    uint32_t placement[2] = {address, length};
    return ::ioctl(fd, KERNEL_MTD_MODIFY_PARTITION_SIZE, placement);
}
