/*
 * Adds one port name to a record's slave list without touching the system. It rejects a full list,
 * an invalid name or a name already present. It then keeps the list sorted by name, so records
 * built by adding the same ports in any order hold them in the same positions.
 */
#include <sdk/error.h>
#include <sdk/net.h>

#include <cstdlib>
#include <cstring>

#include "net_internal.h"

namespace {

int compare_names(const void *a, const void *b)
{
    return std::strncmp(static_cast<const char *>(a), static_cast<const char *>(b), KIVO_NET_IFNAME_MAX);
}

}  // namespace

extern "C" int KIVONetLinkAggrOptSlaveAdd(KIVOLINKAGGR *record, const char *slave)
{
    if (!record || !slave || record->slave_count < 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (record->slave_count >= KIVO_NET_BOND_SLAVE_MAX) {
        SLIB_ERR(ERR_BOND_FULL);
        return -1;
    }
    // A name that is no interface name (too long to keep whole, or with a
    // path character) would name another interface's file.
    if (!slib::net::valid_ifname(slave)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    for (int i = 0; i < record->slave_count; ++i) {
        if (std::strncmp(record->slaves[i], slave, KIVO_NET_IFNAME_MAX) == 0) {
            SLIB_ERR(ERR_BOND_MEMBER);
            return -1;
        }
    }
    char *entry = record->slaves[record->slave_count];
    // valid_ifname keeps the name shorter than KIVO_NET_IFNAME_MAX, so after this zeroing the copy
    // below always leaves a terminating zero.
    std::memset(entry, 0, KIVO_NET_IFNAME_MAX);
    std::memcpy(entry, slave, std::strlen(slave));
    ++record->slave_count;
    // The slots are KIVO_NET_IFNAME_MAX bytes each. For example, adding "eth1" to ["eth0", "eth2"]
    // yields ["eth0", "eth1", "eth2"].
    std::qsort(record->slaves, static_cast<size_t>(record->slave_count), KIVO_NET_IFNAME_MAX, compare_names);
    return 0;
}
