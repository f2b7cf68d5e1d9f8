/*
 * Formats a gid as a zero-padded six-digit store key; 42 gives 000042.
 */
#include <cstdio>

#include "group_internal.h"

namespace slib::accounts::group {

std::string gid_key(int gid)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", gid);
    return buf;
}

} // namespace slib::accounts::group
