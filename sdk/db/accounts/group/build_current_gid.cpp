/*
 * Seeds the group store's current-gid counter. The gid from the first index line of the group file
 * is used when it lies between KIVO_GID_FIRST and KIVO_GID_LAST. A missing file, no index line or
 * an out-of-range value falls back to the largest gid in the gid store.
 */
#include <cstdio>
#include <string>
#include <string_view>

#include <sdk/error.h>
#include <sdk/group.h>

#include "accounts_internal.h"
#include "group_internal.h"

namespace slib::accounts::group {

namespace {

constexpr std::string_view kIndexMark = "#$_@GID__INDEX@_$";

// The number of the index line "#$_@GID__INDEX@_$<gid>$"; false when there is none.
bool index_gid(std::string_view line, int &gid)
{
    const size_t at = line.find(kIndexMark);
    if (at == std::string_view::npos)
        return false;
    std::string_view rest = line.substr(at + kIndexMark.size());
    const size_t digits = rest.find_first_not_of("0123456789");
    // Digits must follow the mark and end at "$": "#$_@GID__INDEX@_$1050$" gives 1050.
    if (digits == 0 || digits == std::string_view::npos || rest[digits] != '$')
        return false;
    return parse_number(rest.substr(0, digits), gid);
}

bool in_range(int gid)
{
    return gid >= KIVO_GID_FIRST && gid <= KIVO_GID_LAST;
}

bool gid_of_index_line(int &gid)
{
    File in(std::fopen(KIVO_GROUP_PATH, "re"));
    if (!in)
        return false;
    LineReader reader(in.get());
    std::string_view line;
    // The first index line decides, even if a later one would be in range.
    while (reader.next(line))
        if (index_gid(line, gid))
            return true;
    return false;
}

} // namespace

int build_current_gid(KIVOGROUPDB *db)
{
    int gid = 0;
    if (!gid_of_index_line(gid) || !in_range(gid)) {
        if (largest_gid(db->pGRPGID, gid, ERR_STORE_READ) != 0)
            return -1;
    }
    return slib::accounts::id_counter_set(db->pGRPGID, kCurrentGid, gid);
}

} // namespace slib::accounts::group
