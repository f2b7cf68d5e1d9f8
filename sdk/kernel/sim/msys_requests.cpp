// The simulated requests of the single-device flash driver (on its first device).
#include <cerrno>
#include <string>

#include "sim.h"

namespace ksim {
namespace {

// Formatting erases the whole device and leaves no partition.
long simulate_format(Session &session, const MtdPart &part, uint32_t blocks)
{
    // Requests made on any device other than the driver's fail with ENOTTY.
    if (!is_driver_device(session, part))
        return fail_with(ENOTTY);
    // blocks must be between 1 and single_blocks.
    if (blocks == 0 || blocks > session.state.single_blocks)
        return fail_with(EINVAL);
    // The whole image is erased and written before every partition drops to zero size. formatted
    // records the block count, which later caps msys_repartition.
    session.flash.assign(static_cast<size_t>(session.state.flash_size), '\xFF');
    session.flash_loaded = true;
    if (!write_in_place(session.image_path(), session.flash))
        return -1;
    for (auto &each : session.state.mtd) {
        each.address = 0;
        each.size = 0;
        each.data = 0;
    }
    session.state.formatted = blocks;
    session.dirty = true;
    return materialize_devices(session) ? 0 : -1;
}

// Partitions follow one another from address 0; /dev/mtdN then is partition N.
long simulate_repartition(Session &session, const MtdPart &part, const uint32_t *blocks)
{
    if (!is_driver_device(session, part))
        return fail_with(ENOTTY);
    // The sum is taken in 64 bits, so large counts cannot wrap under the limit. For example,
    // formatted 100 with blocks 40,40,30 fails with EINVAL.
    uint64_t total = 0;
    for (int i = 0; i < KERNEL_MSYS_PARTITIONS; ++i)
        total += blocks[i];
    if (total > session.state.formatted)
        return fail_with(EINVAL);
    // Pending device writes go into the image first, so data already written stays at its old
    // flash address while the extents move.
    if (!flush_devices(session))
        return -1;
    uint64_t address = 0;
    // Partition i starts where partition i-1 ends. Blocks 2,3 give addresses 0 and two blocks'
    // worth, and every data length resets to 0.
    for (int i = 0; i < KERNEL_MSYS_PARTITIONS; ++i) {
        auto &each = session.state.mtd[static_cast<size_t>(i)];
        each.address = address;
        each.size = blocks[i] * KERNEL_MSYS_BLOCK_SIZE;
        each.data = 0;
        address += each.size;
    }
    session.dirty = true;
    return materialize_devices(session) ? 0 : -1;
}

// Lists every partition's block count, comma-separated, such as blocks=1,2,3.
std::string block_args(const uint32_t *blocks)
{
    std::string args = "blocks=";
    for (int i = 0; i < KERNEL_MSYS_PARTITIONS; ++i)
        args += (i ? "," : "") + std::to_string(blocks[i]);
    return args;
}

}  // namespace

// Syncs first: flushing picks up new data lengths, and materializing refreshes device files and
// sums. table is written only on success, with every entry giving a size and a data length.
int msys_get_table(int fd, KernelMsysPartition *table)
{
    KernelMsysPartition reply[KERNEL_MSYS_PARTITIONS] = {};
    long result = run_mtd("msys-table", fd, "", [&](Session &session, MtdPart &part) {
        if (!is_driver_device(session, part))
            return fail_with(ENOTTY);
        // Data lengths follow what was written to the partitions since the last look.
        if (!flush_devices(session) || !materialize_devices(session))
            return -1L;
        for (size_t i = 0; i < KERNEL_MSYS_PARTITIONS; ++i)
            reply[i] = {session.state.mtd[i].size, session.state.mtd[i].data};
        return 0L;
    });
    if (result == 0)
        for (int i = 0; i < KERNEL_MSYS_PARTITIONS; ++i)
            table[i] = reply[i];
    return static_cast<int>(result);
}

// blocks goes into the request's argument text and into the format check.
int msys_format(int fd, uint32_t blocks)
{
    return static_cast<int>(run_mtd("msys-format", fd, "blocks=" + std::to_string(blocks),
                                    [&](Session &session, MtdPart &part) { return simulate_format(session, part, blocks); }));
}

int msys_repartition(int fd, const uint32_t *blocks)
{
    // blocks must hold KERNEL_MSYS_PARTITIONS counts, since both the argument text and the
    // repartition read that many.
    return static_cast<int>(run_mtd("msys-repartition", fd, block_args(blocks), [&](Session &session, MtdPart &part) {
        return simulate_repartition(session, part, blocks);
    }));
}

}  // namespace ksim
