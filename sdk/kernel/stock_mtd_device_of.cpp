/*
 * Finds the MTD device of a character device number by resolving /sys/dev/char/MAJ:MIN to its real
 * folder; the dev read back must equal the number asked, else nullopt with ENODEV.
 */
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdlib>

#include "stock.h"

namespace kport::stock {

std::optional<MtdDevice> mtd_device_of(dev_t dev)
{
    const std::string link = "/sys/dev/char/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    const slib::Malloced<char> folder(::realpath(link.c_str(), nullptr));
    auto device = folder ? mtd_device_at(folder.get()) : std::nullopt;
    if (!device || device->dev != dev) {
        errno = ENODEV;
        return std::nullopt;
    }
    return device;
}

}  // namespace kport::stock
