/*
 * Rewrites the ifcfg file of a network port so that it joins or leaves a bond. Each call first
 * backs the file up in the caller's IfcfgTransaction, so the transaction can restore it.
 * set_ifcfg_keys builds two hashes, keys to write and keys to delete, and hands both to
 * SLIBFileSetKeys in one call.
 */
#include <sdk/conf.h>
#include <sdk/error.h>
#include <sdk/strhash.h>

#include <strings.h>

#include <memory>

#include "net_internal.h"

namespace slib::net {

namespace {

struct HashFree {
    void operator()(SLIBSTRHASH *hash) const noexcept { SLIBSzHashFree(hash); }
};
using Hash = std::unique_ptr<SLIBSTRHASH, HashFree>;

/* Adds key=value; false when memory runs out. */
bool put(Hash &hash, const char *key, const char *value)
{
    // SLIBSzHashSetValue takes the hash's address and may replace it, so ownership is released for
    // the call and taken back with whatever pointer it leaves.
    SLIBSTRHASH *raw = hash.release();
    int slot = SLIBSzHashSetValue(&raw, key, value);
    hash.reset(raw);
    return slot >= 0;
}

bool put_all(Hash &hash, std::initializer_list<std::pair<const char *, const char *>> entries)
{
    for (const auto &[key, value] : entries)
        if (!put(hash, key, value))
            return false;
    return true;
}

}  // namespace

bool keeps_bootproto(const std::string &path)
{
    char current[64] = {};
    if (SLIBFileGetKeyValue(path.c_str(), "BOOTPROTO", current, sizeof(current), 0) <= 0)
        return false;
    // Only an existing BOOTPROTO of static or dhcp, in any case, counts as kept.
    return strcasecmp(current, "static") == 0 || strcasecmp(current, "dhcp") == 0;
}

int set_ifcfg_keys(const std::string &path, std::initializer_list<std::pair<const char *, const char *>> set,
                   std::initializer_list<const char *> remove, bool default_bootproto)
{
    Hash keys(SLIBSzHashAlloc(512));
    Hash drop(SLIBSzHashAlloc(512));
    if (!keys || !drop) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    // Short-circuit order: when default_bootproto is set, BOOTPROTO=dhcp is added only if the file
    // does not already keep static or dhcp.
    bool filled = put_all(keys, set) && (!default_bootproto || keeps_bootproto(path) || put(keys, "BOOTPROTO", "dhcp"));
    for (const char *key : remove)
        filled = filled && put(drop, key, "");
    if (!filled) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    return SLIBFileSetKeys(path.c_str(), keys.get(), drop.get(), SLIB_KEY_VALUE_FORMAT) < 0 ? -1 : 0;
}

int LinkAggrPortConfSet(IfcfgTransaction &tx, const char *port, int enslave, const KIVOLINKAGGR *master)
{
    if ((enslave && (!master || !valid_ifname(field_text(master->name)))) || !port || !valid_ifname(port)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string path = ifcfg_path(port);
    if (tx.backup(path) < 0)
        return -1;
    // Releasing a port removes its bond keys and keeps or defaults its BOOTPROTO. Enslaving eth1
    // to bond0 writes DEVICE=eth1, BOOTPROTO=none, USERCTL=no, MASTER=bond0 and SLAVE=yes, and
    // removes its address keys.
    if (!enslave)
        return set_ifcfg_keys(path, {{"DEVICE", port}}, {"USERCTL", "BONDING_OPTS", "MASTER", "SLAVE"}, true);
    return set_ifcfg_keys(path,
                          {{"DEVICE", port}, {"BOOTPROTO", "none"}, {"USERCTL", "no"}, {"MASTER", master->name},
                           {"SLAVE", "yes"}},
                          {"IPADDR", "NETMASK", "NETWORK", "BROADCAST"}, false);
}

}  // namespace slib::net
