/*
 * Lists the MTD masters that may hold a partition; a device without offset is itself a master and
 * gets an empty list. First comes the parent folder when it is an MTD device, then masters in that
 * same folder, other than the partition and large enough for its offset plus size, in number
 * order.
 */
#include <dirent.h>

#include <algorithm>

#include "stock.h"

namespace kport::stock {

std::vector<MtdDevice> mtd_master_candidates(const MtdDevice &partition)
{
    std::vector<MtdDevice> candidates;
    if (!partition.offset)
        return candidates;
    const std::string parent = partition.folder.substr(0, partition.folder.rfind('/'));
    if (auto holder = mtd_device_at(parent))
        candidates.push_back(std::move(*holder));
    const slib::Dir dir(::opendir(parent.c_str()));
    if (!dir)
        return candidates;
    std::vector<MtdDevice> beside;
    while (const dirent *entry = ::readdir(dir.get())) {
        auto master = mtd_device_at(parent + "/" + entry->d_name);
        if (master && !master->offset && master->number != partition.number &&
            master->size >= *partition.offset + partition.size)
            beside.push_back(std::move(*master));
    }
    std::sort(beside.begin(), beside.end(), [](const MtdDevice &a, const MtdDevice &b) { return a.number < b.number; });
    candidates.insert(candidates.end(), beside.begin(), beside.end());
    return candidates;
}

}  // namespace kport::stock
