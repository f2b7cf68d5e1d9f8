#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>

#include "stock.h"

namespace kport::stock {
namespace {

blkpg_partition numbered(unsigned number)
{
    blkpg_partition partition{};
    partition.pno = number > INT_MAX ? INT_MAX : static_cast<int>(number);
    return partition;
}

blkpg_partition extent(const std::string &name, uint64_t offset, uint64_t length)
{
    blkpg_partition partition{};
    partition.start = static_cast<long long>(offset);
    partition.length = static_cast<long long>(length);
    name.copy(partition.devname, sizeof partition.devname - 1);
    return partition;
}

// An extent the kernel would refuse, or would take only read-only (off the erase blocks).
bool extent_refused(const MtdDevice &partition, uint32_t address, uint32_t length)
{
    const uint32_t block = partition.erasesize;
    return length == 0 || block == 0 || address % block != 0 || length % block != 0 ||
           partition.name.size() >= sizeof(blkpg_partition::devname);
}

// Deletes the partition through the master that holds it (the others answer EINVAL): that
// master's descriptor, or none (errno) when no master deleted it.
slib::Fd delete_from_master(const MtdDevice &partition)
{
    for (const auto &master : mtd_master_candidates(partition)) {
        const std::string node = device_node_of(master.dev);
        if (node.empty())
            continue;
        slib::Fd fd(::open(node.c_str(), O_RDWR | O_CLOEXEC));
        if (!fd.valid())
            return fd;
        if (mtd_blkpg(fd.get(), BLKPG_DEL_PARTITION, numbered(partition.number)) == 0)
            return fd;
        if (errno != EINVAL)
            return slib::Fd();
    }
    errno = ENODEV;
    return slib::Fd();
}

}  // namespace

int mtd_modify_partition_size(const char *device, uint32_t address, uint32_t length)
{
    struct stat st {};
    if (::stat(device, &st) != 0)
        return -1;
    if (!S_ISCHR(st.st_mode)) {
        errno = ENOTTY;
        return -1;
    }
    const auto partition = mtd_device_of(st.st_rdev);
    if (!partition)
        return -1;
    if (partition->offset == address && partition->size == length)
        return 0;
    // A master does not move; nor is anything deleted that could not come back as asked.
    if (!partition->offset || extent_refused(*partition, address, length)) {
        errno = EINVAL;
        return -1;
    }
    if (!mtd_numbers_below_taken(partition->number)) {
        errno = EBUSY;
        return -1;
    }
    const slib::Fd master = delete_from_master(*partition);
    if (!master.valid())
        return -1;
    if (mtd_blkpg(master.get(), BLKPG_ADD_PARTITION, extent(partition->name, address, length)) != 0) {
        const int err = errno;
        mtd_blkpg(master.get(), BLKPG_ADD_PARTITION, extent(partition->name, *partition->offset, partition->size));
        errno = err;
        return -1;
    }
    const auto added = mtd_device_of(st.st_rdev);
    if (!added || added->name != partition->name || added->offset != address || added->size != length) {
        errno = EIO;
        return -1;
    }
    return 0;
}

}  // namespace kport::stock
