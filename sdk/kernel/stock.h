// The stock kernel's side of the Linux backend: what stands in for the appliance's own
// requests where an ordinary kernel lacks them (ENOTTY, ENOSYS). The appliance's request is
// always tried first; only its absence brings these in, and they answer like it: 0, or -1
// with errno.
#pragma once

#include <linux/blkpg.h>
#include <sys/types.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sdk/internal/toolkit.h>
#include <sdk/kernel.h>

namespace kport {
namespace stock SLIB_HIDDEN {

// The appliance's request answered result; when this kernel lacks it, stand_in answers.
// Any other failure is the request's own and is returned as it is.
template <class StandIn>
int or_stock(int result, StandIn &&stand_in)
{
    if (result == -1 && (errno == ENOTTY || errno == ENOSYS))
        return stand_in();
    return result;
}

// The partition at device then covers [address, address + length) of its master: it is
// deleted and added again there through BLKPG on the master, with its name and number.
int mtd_modify_partition_size(const char *device, uint32_t address, uint32_t length);
// The FIS directory partition fd: the record of entry's name takes its values (the block
// that holds it is read, patched, erased, written and read back).
int mtd_modify_fis_entry(int fd, const KernelFisEntryUpdate &entry);
// The md device fd: its sync state from md/sync_action and md/sync_completed.
int md_get_sync_status(int fd, KernelMdSyncStatus &status);

// --- sysfs ---

// A whole decimal number, as sysfs writes them.
template <class Number>
bool parse_decimal(std::string_view text, Number &value)
{
    const char *end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && !text.empty();
}

// Two decimal numbers with separator between them ("9:3", "1024 / 4096").
template <class Number>
bool parse_decimal_pair(std::string_view text, std::string_view separator, Number &first, Number &second)
{
    const size_t at = text.find(separator);
    return at != std::string_view::npos && parse_decimal(text.substr(0, at), first) &&
           parse_decimal(text.substr(at + separator.size()), second);
}

// The first line of a sysfs attribute, without its line feed; nullopt (errno) when unreadable.
std::optional<std::string> sysfs_attribute(const std::string &path);

// The sync reply from the texts of md/sync_action and md/sync_completed ("done / total"
// sectors, "none", "delayed"); false on a text the kernel does not write.
bool md_sync_status_parse(std::string_view action, std::string_view completed, KernelMdSyncStatus &status);

// An MTD device as sysfs shows it.
struct MtdDevice {
    std::string folder;  // its sysfs folder, links resolved
    unsigned number = 0; // N of mtdN
    dev_t dev = 0;       // of its character device (mtdN, not mtdNro)
    std::string name;
    uint64_t size = 0;
    uint32_t erasesize = 0;
    std::optional<uint64_t> offset;  // in its master; a master has none
};

// The MTD device of a character device number (/sys/dev/char/MAJ:MIN) or of a sysfs folder;
// nullopt (errno) when it is no MTD device.
std::optional<MtdDevice> mtd_device_of(dev_t dev);
std::optional<MtdDevice> mtd_device_at(const std::string &folder);

// The masters that may hold partition: the device its folder lies in (partitioned masters),
// then the masters beside it that can hold its extent. The one that does is the one whose
// BLKPG deletion of the partition's number does not answer EINVAL.
std::vector<MtdDevice> mtd_master_candidates(const MtdDevice &partition);

// True when every MTD number below number is taken: the kernel gives a partition it adds the
// lowest free number, so a partition deleted and added again then keeps its own.
bool mtd_numbers_below_taken(unsigned number);

// --- devices ---

// The character device node of dev in /dev; "" (errno ENODEV) when there is none.
std::string device_node_of(dev_t dev);

// BLKPG on an MTD master's descriptor, as mtd-utils' mtdpart makes it: op
// BLKPG_DEL_PARTITION deletes the partition numbered partition.pno, BLKPG_ADD_PARTITION adds
// one named partition.devname at partition.start, partition.length bytes (it takes the lowest
// free number).
int mtd_blkpg(int master, int op, blkpg_partition partition);

}  // namespace stock
}  // namespace kport
