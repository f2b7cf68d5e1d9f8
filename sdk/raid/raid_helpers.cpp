/*
 * Small parsers shared by the RAID functions: the md number from a device path, the RAID type from
 * an md level, the disk index from a member path, and a word test for sysfs comma lists.
 */
#include <sdk/raid.h>

#include <charconv>
#include <cstring>

#include "raid_internal.h"

namespace slib::raid {

int md_number(const char *path) noexcept
{
    constexpr std::string_view prefix = "/dev/md";
    if (!path)
        return -1;
    std::string_view text(path);
    if (!text.starts_with(prefix))
        return -1;
    std::string_view digits = text.substr(prefix.size());
    // Signs and any other characters are rejected before from_chars runs: "/dev/md" alone,
    // "/dev/md-1" and "/dev/md0p1" all give -1.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return -1;
    int number = -1;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars reports out of range for digits too large for int, and that also gives -1.
    if (ec != std::errc() || end != digits.data() + digits.size())
        return -1;
    return number;
}

int type_from_level(int level) noexcept
{
    switch (level) {
    case -1: return KIVO_RAID_TYPE_LINEAR;
    case 0: return KIVO_RAID_TYPE_RAID0;
    case 1: return KIVO_RAID_TYPE_RAID1;
    case 5: return KIVO_RAID_TYPE_RAID5;
    case 6: return KIVO_RAID_TYPE_RAID6;
    default: return KIVO_RAID_TYPE_UNKNOWN;
    }
}

int disk_index(const char *member_path) noexcept
{
    constexpr std::string_view prefix = "/dev/sd";
    if (!member_path)
        return -1;
    std::string_view path(member_path);
    // Exactly two characters must follow "/dev/sd": "/dev/sda3" gives 0 for 'a', while "/dev/sdb"
    // and "/dev/sdaa1" give -1.
    if (!path.starts_with(prefix) || path.size() != prefix.size() + 2)
        return -1;
    char letter = path[prefix.size()];
    return (letter >= 'a' && letter <= 'z') ? letter - 'a' : -1;
}

bool has_word(std::string_view list, std::string_view word) noexcept
{
    // Each item is compared after trailing newlines and spaces are cut, but leading spaces are
    // kept. Example: "in_sync,write_mostly\n" holds "write_mostly". An empty list gives false.
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        while (!item.empty() && (item.back() == '\n' || item.back() == ' '))
            item.remove_suffix(1);
        if (item == word)
            return true;
        // The last item has no comma after it, so the scan stops there.
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace slib::raid
