/*
 * Reads the live state of one bonding interface into a KIVOLINKAGGR record: its live ports, then
 * its mode from sysfs, and, for 802.3ad bonds, the no_partner flag from its proc status file.
 * KIVONetLinkAggrGet checks the name, then fills a fresh record through read_bonding and
 * read_mode, and copies it to the caller only when every step succeeds.
 */
#include <sdk/error.h>
#include <sdk/net.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "net_internal.h"

namespace {

int read_mode(KIVOLINKAGGR &record)
{
    std::string path = "/sys/class/net/" + std::string(record.name) + "/bonding/mode";
    std::string text;
    if (slib::net::read_first_line(path.c_str(), text) < 0)
        return -1;
    record.mode = slib::net::bond_mode_from_text(text);
    // An unknown mode text is only logged: the call still succeeds, with the mode left as
    // KIVO_BOND_MODE_NONE.
    if (record.mode == KIVO_BOND_MODE_NONE)
        SLIB_LOG_AT(LOG_ERR, "Non-supported bonding mode [%s]", text.c_str());
    return 0;
}

int read_bonding(const char *bond, KIVOLINKAGGR &record)
{
    std::snprintf(record.name, sizeof(record.name), "%s", bond);
    if (slib::net::add_live_slaves(record) < 0)
        return -1;
    // A bond with no live ports is reported as mode NONE, and its mode file is not read.
    if (record.slave_count == 0) {
        record.mode = KIVO_BOND_MODE_NONE;
        return 0;
    }
    if (read_mode(record) < 0)
        return -1;
    if (record.mode == KIVO_BOND_MODE_8023AD) {
        std::string status = std::string("/proc/net/bonding/") + record.name;
        record.no_partner = slib::net::bond_no_partner(status.c_str());
    }
    return 0;
}

}  // namespace

extern "C" int KIVONetLinkAggrGet(const char *bond, KIVOLINKAGGR *record)
{
    if (!bond || !record || !slib::net::valid_ifname(bond)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        KIVOLINKAGGR current{};
        if (read_bonding(bond, current) < 0)
            return -1;
        *record = current;
        return 0;
    });
}
