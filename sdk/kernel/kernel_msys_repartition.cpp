#include <sys/ioctl.h>

#include <cerrno>
#include <string>

#include <sdk/kernel.h>

#include "sim.h"

#ifdef STORALIS_SIMULATOR
namespace {

// Partitions follow one another from address 0; /dev/mtdN then is partition N.
long simulate_repartition(ksim::Session &session, const ksim::MtdPart &part, const uint32_t *blocks)
{
    if (!ksim::is_driver_device(session, part))
        return ksim::fail_with(ENOTTY);
    uint64_t total = 0;
    for (int i = 0; i < KERNEL_MSYS_PARTITIONS; ++i)
        total += blocks[i];
    if (total > session.state.formatted)
        return ksim::fail_with(EINVAL);
    if (!ksim::flush_devices(session))
        return -1;
    uint64_t address = 0;
    for (int i = 0; i < KERNEL_MSYS_PARTITIONS; ++i) {
        auto &each = session.state.mtd[static_cast<size_t>(i)];
        each.address = address;
        each.size = blocks[i] * KERNEL_MSYS_BLOCK_SIZE;
        each.data = 0;
        address += each.size;
    }
    session.dirty = true;
    return ksim::materialize_devices(session) ? 0 : -1;
}

std::string block_args(const uint32_t *blocks)
{
    std::string args = "blocks=";
    for (int i = 0; i < KERNEL_MSYS_PARTITIONS; ++i)
        args += (i ? "," : "") + std::to_string(blocks[i]);
    return args;
}

}  // namespace
#endif

int KernelMsysRepartition(int fd, const uint32_t blocks[KERNEL_MSYS_PARTITIONS])
{
    if (!blocks) {
        errno = EFAULT;
        return -1;
    }
#ifdef STORALIS_SIMULATOR
    if (ksim::active())
        return static_cast<int>(ksim::run_mtd("msys-repartition", fd, block_args(blocks),
                                              [&](ksim::Session &session, ksim::MtdPart &part) {
                                                  return simulate_repartition(session, part, blocks);
                                              }));
#endif
    return ::ioctl(fd, KERNEL_MSYS_REPARTITION, blocks);
}
