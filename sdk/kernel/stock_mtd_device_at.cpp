/*
 * Builds an MtdDevice from a sysfs folder named mtd plus a decimal number, reading its dev, name,
 * size and erasesize attributes, and offset when readable. Any missing or unparsable attribute
 * gives nullopt with errno ENODEV, replacing the read's errno.
 */
#include <sys/sysmacros.h>

#include <cerrno>

#include "stock.h"

namespace kport::stock {
namespace {

std::optional<MtdDevice> not_mtd()
{
    errno = ENODEV;
    return std::nullopt;
}

}  // namespace

std::optional<MtdDevice> mtd_device_at(const std::string &folder)
{
    MtdDevice device;
    device.folder = folder;
    // With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole folder is the base;
    // "mtd3" passes, "mtd3ro" fails since the rest must be all digits.
    const std::string_view base = std::string_view(folder).substr(folder.rfind('/') + 1);
    if (!base.starts_with("mtd") || !parse_decimal(base.substr(3), device.number))
        return not_mtd();
    const auto dev = sysfs_attribute(folder + "/dev");
    const auto name = sysfs_attribute(folder + "/name");
    const auto size = sysfs_attribute(folder + "/size");
    const auto erasesize = sysfs_attribute(folder + "/erasesize");
    unsigned maj = 0;
    unsigned min = 0;
    if (!dev || !name || !size || !erasesize || !parse_decimal_pair(*dev, ":", maj, min) ||
        !parse_decimal(*size, device.size) || !parse_decimal(*erasesize, device.erasesize))
        return not_mtd();
    device.dev = makedev(maj, min);
    device.name = *name;
    if (const auto offset = sysfs_attribute(folder + "/offset")) {
        uint64_t value = 0;
        if (!parse_decimal(*offset, value))
            return not_mtd();
        device.offset = value;
    }
    return device;
}

}  // namespace kport::stock
