#include <cstdlib>
#include <cstring>
#include <vector>

#include <sdk/error.h>

#include "group_internal.h"

namespace slib::accounts::group {

namespace {

// Every name filed under one id key (groups may share a gid).
int names_of(KIVOBDB *id_store, const std::string &id, std::vector<std::string> &names)
{
    int key_len = static_cast<int>(id.size()) + 1;
    void *key = std::malloc(static_cast<size_t>(key_len));
    if (key == nullptr) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    std::memcpy(key, id.c_str(), static_cast<size_t>(key_len));
    void *value = nullptr;
    int value_len = 0;
    int rc = KIVOBDbCursorSetType(id_store, KIVO_BDB_CURSOR_AT);
    while (rc == 0 && (rc = KIVOBDbCursorGet(id_store, 0, &key, &key_len, &value, &value_len)) == 0 &&
           key_text(static_cast<char *>(key), key_len) == id) {
        names.push_back(key_text(static_cast<char *>(value), value_len));
        rc = KIVOBDbCursorSetType(id_store, KIVO_BDB_CURSOR_NEXT);
    }
    std::free(key);
    std::free(value);
    KIVOBDbCursorSetType(id_store, KIVO_BDB_CURSOR_NEXT);
    return rc == 0 || SLIBErrorGet() == ERR_END_OF_DATA ? 0 : -1;
}

} // namespace

int drop_id_entry(KIVOBDB *id_store, int gid, const std::string &name_key)
{
    const std::string id = gid_key(gid);
    std::vector<std::string> names;
    if (names_of(id_store, id, names) != 0 || store_delete(id_store, id) != 0)
        return -1;
    for (const std::string &name : names)
        if (name != name_key && store_put(id_store, id, name) != 0)
            return -1;
    return 0;
}

} // namespace slib::accounts::group
