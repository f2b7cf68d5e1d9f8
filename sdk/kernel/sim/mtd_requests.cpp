// The simulated requests on an MTD partition's descriptor.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "fis_record.h"
#include "sim.h"

namespace ksim {
namespace {

// Erased flash reads 0xFF; a corrupt fault leaves one byte of the range otherwise.
long simulate_erase(Session &session, MtdPart &part, uint32_t start, uint32_t length)
{
    // The range check runs before the lock check, so an out-of-range erase on a locked partition
    // reports EINVAL, not EROFS.
    if (!in_partition(part, start, length, true))
        return fail_with(EINVAL);
    if (part.locked)
        return fail_with(EROFS);
    std::string bytes;
    std::string path = session.device_path(part.device);
    // The device file holds the whole partition; it is read fully, edited in memory and written
    // back whole.
    if (!read_file(path, &bytes))
        return -1;
    // The sum is taken in 64 bits so it cannot wrap: start 0xFFFF0000 with length 0x20000 would
    // give 0x10000 in 32 bits. A file shorter than start+length is padded with 0xFF so the fill
    // below stays inside the string.
    if (bytes.size() < uint64_t{start} + length)
        bytes.resize(uint64_t{start} + length, '\xFF');
    std::fill_n(bytes.begin() + start, length, '\xFF');
    // The corrupt offset counts from start, so offset 3 with start 0x1000 changes byte 0x1003. An
    // offset at or past length leaves the erase clean and corrupted unset. Without value= the byte
    // becomes 0x00, which always differs from the erased 0xFF.
    if (session.corrupt && session.corrupt->offset < length) {
        bytes[start + session.corrupt->offset] = static_cast<char>(session.corrupt->value.value_or(0x00));
        session.corrupted = true;
    }
    return write_in_place(path, bytes) ? 0 : -1;
}

// MEMLOCK (lock) or MEMUNLOCK.
int lock_request(int fd, uint32_t start, uint32_t length, bool lock)
{
    // Locking is one flag per partition, so any in-range start/length locks or unlocks the whole
    // partition.
    return static_cast<int>(run_mtd(lock ? "mtd-lock" : "mtd-unlock", fd, "start=" + hex(start) + " length=" + hex(length),
                                    [&](Session &session, MtdPart &part) {
                                        if (!in_partition(part, start, length, false))
                                            return fail_with(EINVAL);
                                        // Dirty is set only when the flag actually changes, so
                                        // locking an already locked partition leaves session.dirty
                                        // as it was.
                                        if (part.locked != lock) {
                                            part.locked = lock;
                                            session.dirty = true;
                                        }
                                        return 0L;
                                    }));
}

// A write reaches at most the end of the partition, as on the MTD character device.
long simulate_write(Session &session, MtdPart &part, int fd, off_t offset, const void *buffer, size_t count)
{
    if (part.locked)
        return fail_with(EROFS);
    // A negative offset, or one at or past the end, fails with ENOSPC. A zero count there returns
    // 0 instead. Example: size 0x10000, offset 0x10000, count 4 gives ENOSPC.
    if (offset < 0 || static_cast<uint64_t>(offset) >= part.size)
        return count ? fail_with(ENOSPC) : 0;
    // The write is clipped to the room left: size 0x10000, offset 0xFFF0 and count 0x40 give room
    // 0x10, so at most 16 bytes are written and the caller sees a short write.
    size_t room = static_cast<size_t>(part.size - static_cast<uint64_t>(offset));
    std::string data(static_cast<const char *>(buffer), count < room ? count : room);
    // The corrupt offset counts from the clipped data. Without value= the byte is inverted, e.g.
    // 0x5A becomes 0xA5, so it always differs from what the caller passed.
    if (session.corrupt && session.corrupt->offset < data.size()) {
        char &byte = data[session.corrupt->offset];
        byte = session.corrupt->value ? static_cast<char>(*session.corrupt->value) : static_cast<char>(~byte);
        session.corrupted = true;
    }
    // The bytes go to fd at its current position, which the real write advances.
    return ::write(fd, data.data(), data.size());
}

// The device file keeps being the partition's bytes: flush every device file
// into the flash, move the extent, rewrite the device files from the flash.
long simulate_modify_size(Session &session, MtdPart &part, uint32_t address, uint32_t length)
{
    // Resizing is only possible in the fis layout; a single layout gets ENOTTY.
    if (session.state.layout != Layout::fis)
        return fail_with(ENOTTY);
    // The 64-bit sum keeps address+length from wrapping before it is compared with the flash size.
    if (uint64_t{address} + length > session.state.flash_size)
        return fail_with(EINVAL);
    // Order matters: pending edits in the device files must reach the flash at the old extent
    // before the extent moves. The device files are then rebuilt from the new extent.
    if (!flush_devices(session))
        return -1;
    part.address = address;
    part.size = length;
    // Dirty is set before materializing, so the new extent stays in the state even when the
    // rebuild fails.
    session.dirty = true;
    return materialize_devices(session) ? 0 : -1;
}

std::string entry_name(const KernelFisEntryUpdate &entry)
{
    // strnlen stops at the array's end, so a name that fills the whole array without a NUL is
    // still read within bounds.
    return std::string(entry.name, strnlen(entry.name, sizeof entry.name));
}

long simulate_modify_fis(Session &session, const KernelFisEntryUpdate &entry)
{
    if (session.state.layout != Layout::fis)
        return fail_with(ENOTTY);
    // For a fis layout with partitions, parsing demands exactly one partition with fis set, so the
    // loop finds that one.
    const MtdPart *fis = nullptr;
    for (const auto &part : session.state.mtd)
        if (part.fis)
            fis = &part;
    std::string directory;
    // The directory comes from the fis partition's device file, whatever partition the request's
    // fd names.
    std::string path = session.device_path(fis->device);
    if (!read_file(path, &directory))
        return -1;
    // Any patch result other than patched is reported as ENOENT, and the file is not rewritten.
    if (kport::patch_fis_record(directory, entry) != kport::FisPatch::patched)
        return fail_with(ENOENT);
    return write_in_place(path, directory) ? 0 : -1;
}

std::string entry_args(const KernelFisEntryUpdate &entry)
{
    return "name=\"" + entry_name(entry) + "\" flash_base=" + hex(entry.flash_base) + " size=" + hex(entry.size) +
           " data_length=" + hex(entry.data_length);
}

}  // namespace

int mtd_get_info(int fd, KernelMtdInfo *info)
{
    // The reply is filled inside the lambda and copied out only on success, so *info is untouched
    // when the request fails.
    KernelMtdInfo reply{};
    long result = run_mtd("mtd-info", fd, "", [&](Session &, MtdPart &part) {
        reply.type = static_cast<uint8_t>(part.type);
        reply.flags = part.flags;
        reply.size = part.size;
        reply.erasesize = part.erase;
        // A write size of 1 matches simulate_write, which accepts any length at any offset.
        reply.writesize = 1;
        return 0L;
    });
    if (result == 0)
        *info = reply;
    return static_cast<int>(result);
}

int mtd_erase(int fd, uint32_t start, uint32_t length)
{
    return static_cast<int>(run_mtd("mtd-erase", fd, "start=" + hex(start) + " length=" + hex(length),
                                    [&](Session &session, MtdPart &part) {
                                        return simulate_erase(session, part, start, length);
                                    }));
}

int mtd_lock(int fd, uint32_t start, uint32_t length)
{
    return lock_request(fd, start, length, true);
}

int mtd_unlock(int fd, uint32_t start, uint32_t length)
{
    return lock_request(fd, start, length, false);
}

ssize_t mtd_write(int fd, const void *buffer, size_t count)
{
    // A null buffer with a nonzero count fails before any request runs. A null buffer with count 0
    // goes on.
    if (!buffer && count) {
        errno = EFAULT;
        return -1;
    }
    // The position is taken before run. If lseek fails, the logged offset is 0 while
    // simulate_write sees a negative offset and fails with ENOSPC, unless count is 0.
    off_t offset = ::lseek(fd, 0, SEEK_CUR);
    Target target;
    target.kind = TargetKind::mtd_fd;
    target.fd = fd;
    target.unknown_ok = true;  // a plain file is written as it is
    return run("mtd-write", target,
               "offset=" + hex(offset < 0 ? 0 : static_cast<uint64_t>(offset)) + " count=" + std::to_string(count),
               [&](Session &session, const Target &t) -> long {
                   // A negative index means fd matched no simulated partition, so the bytes pass
                   // straight to the file.
                   if (t.index < 0)
                       return ::write(fd, buffer, count);
                   return simulate_write(session, session.state.mtd[static_cast<size_t>(t.index)], fd, offset, buffer,
                                         count);
               });
}

// The simulated partition is found by the inode of the device the path names.
int mtd_modify_partition_size(const char *device, uint32_t address, uint32_t length)
{
    // Opening the path is the only way to reach the partition; if the open fails, -1 is returned
    // without running any request.
    const slib::Fd fd(::open(device, O_RDWR | O_CLOEXEC));
    if (!fd.valid())
        return -1;
    return static_cast<int>(run_mtd("mtd-modify-size", fd.get(), "address=" + hex(address) + " length=" + hex(length),
                                    [&](Session &session, MtdPart &part) {
                                        return simulate_modify_size(session, part, address, length);
                                    }));
}

int mtd_modify_fis_entry(int fd, const KernelFisEntryUpdate *entry)
{
    // The lambda ignores the partition that fd names; entry is used both for the argument text and
    // for the patch.
    return static_cast<int>(run_mtd("mtd-modify-fis", fd, entry_args(*entry), [&](Session &session, MtdPart &) {
        return simulate_modify_fis(session, *entry);
    }));
}

}  // namespace ksim
