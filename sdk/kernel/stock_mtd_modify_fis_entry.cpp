#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "fis_record.h"
#include "stock.h"

namespace kport::stock {
namespace {

// Exactly count bytes at offset; a transfer that ends early is an I/O error.
template <class Transfer, class Bytes>
bool whole(Transfer transfer, int fd, Bytes *bytes, size_t count, uint32_t offset)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t n = transfer(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The erase block at offset takes bytes, and reads them back.
int rewrite_block(int fd, uint32_t offset, const std::vector<char> &bytes)
{
    struct erase_info_user range = {offset, static_cast<uint32_t>(bytes.size())};
    if (::ioctl(fd, MEMERASE, &range) != 0 || !whole(::pwrite, fd, bytes.data(), bytes.size(), offset))
        return -1;
    std::vector<char> back(bytes.size());
    if (!whole(::pread, fd, back.data(), back.size(), offset))
        return -1;
    if (back != bytes) {
        errno = EIO;
        return -1;
    }
    return 0;
}

}  // namespace

// The directory is read one erase block at a time: only the block holding the record is
// erased and written again.
int mtd_modify_fis_entry(int fd, const KernelFisEntryUpdate &entry)
{
    struct mtd_info_user info {};
    if (::ioctl(fd, MEMGETINFO, &info) != 0)
        return -1;
    if (info.erasesize == 0 || info.erasesize % KERNEL_FIS_RECORD_SIZE != 0) {
        errno = EINVAL;
        return -1;
    }
    std::vector<char> block(info.erasesize);
    for (uint32_t offset = 0; info.size - offset >= info.erasesize; offset += info.erasesize) {
        if (!whole(::pread, fd, block.data(), block.size(), offset))
            return -1;
        switch (patch_fis_record(block, entry)) {
        case FisPatch::patched:
            return rewrite_block(fd, offset, block);
        case FisPatch::ended:
            errno = ENOENT;
            return -1;
        case FisPatch::absent:
            break;
        }
    }
    errno = ENOENT;
    return -1;
}

}  // namespace kport::stock
