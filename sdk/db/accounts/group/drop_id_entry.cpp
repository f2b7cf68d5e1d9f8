/*
 * Removes one group name from the names filed under a gid key, keeping the other names that share
 * that gid.
 */
#include <vector>

#include <sdk/error.h>

#include "group_internal.h"

namespace slib::accounts::group {

namespace {

// Every name filed under one id key (groups may share a gid).
int names_of(KIVOBDB *id_store, const std::string &id, std::vector<std::string> &names)
{
    CursorRecord record;
    int rc = record.at(id_store, id);
    while (rc == 0 && record.key() == id) {
        names.push_back(record.value());
        rc = record.next(id_store, 0);
    }
    // Running off the end of the store ends the scan normally; any other cursor failure fails.
    return rc == 0 || SLIBErrorGet() == ERR_END_OF_DATA ? 0 : -1;
}

} // namespace

int drop_id_entry(KIVOBDB *id_store, int gid, const std::string &name_key)
{
    const std::string id = gid_key(gid);
    std::vector<std::string> names;
    // For example, with names A and B under gid 1001, key 001001 is deleted and then only B is put
    // back.
    if (names_of(id_store, id, names) != 0 || store_delete(id_store, id) != 0)
        return -1;
    for (const std::string &name : names)
        if (name != name_key && store_put(id_store, id, name) != 0)
            return -1;
    return 0;
}

} // namespace slib::accounts::group
