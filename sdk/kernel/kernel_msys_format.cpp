#include <sys/ioctl.h>

#include <cerrno>
#include <string>

#include <sdk/kernel.h>

#include "sim.h"

#ifdef STORALIS_SIMULATOR
namespace {

// Formatting erases the whole device and leaves no partition.
long simulate_format(ksim::Session &session, const ksim::MtdPart &part, uint32_t blocks)
{
    if (!ksim::is_driver_device(session, part))
        return ksim::fail_with(ENOTTY);
    if (blocks == 0 || blocks > session.state.single_blocks)
        return ksim::fail_with(EINVAL);
    session.flash.assign(static_cast<size_t>(session.state.flash_size), '\xFF');
    session.flash_loaded = true;
    if (!ksim::write_in_place(session.image_path(), session.flash))
        return -1;
    for (auto &each : session.state.mtd) {
        each.address = 0;
        each.size = 0;
        each.data = 0;
    }
    session.state.formatted = blocks;
    session.dirty = true;
    return ksim::materialize_devices(session) ? 0 : -1;
}

}  // namespace
#endif

int KernelMsysFormat(int fd, uint32_t blocks)
{
#ifdef STORALIS_SIMULATOR
    if (ksim::active())
        return static_cast<int>(ksim::run_mtd("msys-format", fd, "blocks=" + std::to_string(blocks),
                                              [&](ksim::Session &session, ksim::MtdPart &part) {
                                                  return simulate_format(session, part, blocks);
                                              }));
#endif
    return ::ioctl(fd, KERNEL_MSYS_FORMAT, &blocks);
}
