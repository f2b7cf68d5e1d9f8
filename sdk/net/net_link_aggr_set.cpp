#include <sdk/error.h>
#include <sdk/net.h>

#include <cstdlib>
#include <cstring>

#include "net_internal.h"

namespace {

bool same_bonding(const KIVOLINKAGGR &a, const KIVOLINKAGGR &b)
{
    if (std::strncmp(a.name, b.name, sizeof(a.name)) != 0 || a.mode != b.mode || a.no_partner != b.no_partner ||
        a.slave_count != b.slave_count)
        return false;
    for (int i = 0; i < a.slave_count; ++i)
        if (std::strncmp(a.slaves[i], b.slaves[i], sizeof(a.slaves[i])) != 0)
            return false;
    return true;
}

/* Fixed command texts: the shell only does the redirection; the result is not examined. */
void run_network(const char *command)
{
    int status = std::system(command);
    (void)status;
}

int change_files(slib::net::IfcfgTransaction &tx, const KIVOLINKAGGR &requested, const KIVOLINKAGGR *current)
{
    int result;
    if (requested.mode == KIVO_BOND_MODE_NONE) {
        result = slib::net::LinkAggrBondRemove(tx, &requested);
    } else {
        // The old bond's ports are released first; a failure there has put
        // its files back and the new bond is written all the same.
        if (current)
            slib::net::LinkAggrBondRemove(tx, current);
        result = slib::net::LinkAggrBondAdd(tx, &requested);
    }
    if (result == 0)
        tx.commit();
    return result;
}

int apply(const KIVOLINKAGGR &requested, const KIVOLINKAGGR *current) noexcept
{
    slib::net::IfcfgTransaction tx;
    return SLIB_NO_THROW(-1, [&] {
        try {
            return change_files(tx, requested, current);
        } catch (...) {
            // A change cut short by memory puts its files back before it fails.
            tx.rollback();
            throw;
        }
    });
}

}  // namespace

extern "C" int KIVONetLinkAggrSet(const KIVOLINKAGGR *record)
{
    if (!record || record->mode < KIVO_BOND_MODE_NONE || record->mode > KIVO_BOND_MODE_ACTIVE_BACKUP ||
        !slib::net::record_valid(*record)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        KIVOLINKAGGR current{};
        bool have_current = KIVONetLinkAggrGet(record->name, &current) == 0;
        if (have_current && same_bonding(current, *record))
            return 0;
        KIVOLINKAGGR requested = *record;
        // Releasing a bond without naming its ports means its live ports.
        if (requested.mode == KIVO_BOND_MODE_NONE && requested.slave_count == 0)
            slib::net::add_live_slaves(requested);

        run_network("/etc/rc.network stop > /dev/null 2>&1");
        int result = apply(requested, have_current ? &current : nullptr);
        run_network("/etc/rc.network start > /dev/null 2>&1");
        return result;
    });
}
