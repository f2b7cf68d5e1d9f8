#include <sdk/error.h>

#include <unistd.h>

#include "net_internal.h"

namespace slib::net {

namespace {

/* The first port takes over the bond's address settings, every port
 * becomes standalone, and the bond's file goes. */
int unbond(IfcfgTransaction &tx, const KIVOLINKAGGR &record)
{
    std::string bond_file = ifcfg_path(record.name);
    std::string first_port = ifcfg_path(record.slaves[0]);
    if (tx.backup(first_port) < 0)
        return -1;
    if (run_file_tool("/bin/cp", bond_file, first_port) != 0) {
        SLIB_ERR(ERR_EXEC_FAILED);
        return -1;
    }
    for (int i = 0; i < record.slave_count; ++i)
        if (LinkAggrPortConfSet(tx, record.slaves[i], 0, nullptr) < 0)
            return -1;
    if (tx.backup(bond_file) < 0)
        return -1;
    unlink(bond_file.c_str());
    return 0;
}

}  // namespace

int LinkAggrBondRemove(IfcfgTransaction &tx, const KIVOLINKAGGR *record)
{
    if (!record || !record_valid(*record)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // Without ports there is nobody to hand the bond's settings to: the files stay as they are.
    if (record->slave_count == 0)
        return 0;
    if (unbond(tx, *record) == 0)
        return 0;
    tx.rollback();
    return -1;
}

}  // namespace slib::net
