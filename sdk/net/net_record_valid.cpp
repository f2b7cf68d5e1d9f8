/*
 * Checks that a record's bond name and each of its first slave_count port names pass valid_ifname.
 */
#include <cstring>

#include "net_internal.h"

namespace slib::net {

namespace {

bool valid_field(const char (&field)[KIVO_NET_IFNAME_MAX]) noexcept
{
    return valid_ifname(field_text(field));
}

}  // namespace

bool record_valid(const KIVOLINKAGGR &record) noexcept
{
    // The count may run from 0 up to and including KIVO_NET_BOND_SLAVE_MAX.
    if (!valid_field(record.name) || record.slave_count < 0 || record.slave_count > KIVO_NET_BOND_SLAVE_MAX)
        return false;
    for (int i = 0; i < record.slave_count; ++i)
        if (!valid_field(record.slaves[i]))
            return false;
    return true;
}

}  // namespace slib::net
