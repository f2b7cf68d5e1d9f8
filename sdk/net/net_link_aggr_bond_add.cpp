/*
 * Creates a bond in the interface files: first the bond's own file, seeded from its first port's
 * file, then each port enslaved to it. Every file change goes through the transaction, which is
 * rolled back on any failure.
 */
#include <sdk/error.h>

#include <cstring>

#include "net_internal.h"

namespace slib::net {

namespace {

bool bond_record_usable(const KIVOLINKAGGR *record)
{
    // Requires at least two slaves and a mode within the 802.3ad to active-backup range.
    return record && record_valid(*record) && record->slave_count >= 2 &&
           record->mode >= KIVO_BOND_MODE_8023AD && record->mode <= KIVO_BOND_MODE_ACTIVE_BACKUP;
}

int write_bond_file(IfcfgTransaction &tx, const KIVOLINKAGGR &record)
{
    std::string bond_file = ifcfg_path(record.name);
    if (tx.backup(bond_file) < 0)
        return -1;
    // The bond takes over the first port's address settings; a port without
    // a file leaves the bond with the keys below only.
    run_file_tool("/bin/cp", ifcfg_path(record.slaves[0]), bond_file);
    return set_ifcfg_keys(bond_file,
                          {{"DEVICE", record.name}, {"ONBOOT", "yes"}, {"USERCTL", "no"},
                           {"BONDING_OPTS", bond_opts_of_mode(record.mode)}},
                          {"MASTER", "SLAVE"}, true);
}

}  // namespace

int LinkAggrBondAdd(IfcfgTransaction &tx, const KIVOLINKAGGR *record)
{
    if (!bond_record_usable(record)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    int result = write_bond_file(tx, *record);
    // The loop stops at the first failing port, and the rollback then also undoes the bond file.
    for (int i = 0; result == 0 && i < record->slave_count; ++i)
        result = LinkAggrPortConfSet(tx, record->slaves[i], 1, record);
    if (result < 0)
        tx.rollback();
    return result;
}

}  // namespace slib::net
