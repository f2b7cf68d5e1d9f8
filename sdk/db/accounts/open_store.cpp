/*
 * Opens a store read-write and creates it only when the plain open fails. A newly created store
 * has its deprecated flag cleared and created set to true. created is never set to false here.
 */
#include <fcntl.h>

#include <sdk/error.h>

#include "accounts_internal.h"

namespace slib::accounts {

KIVOBDB *open_store(const std::string &path, bool duplicates, mode_t mode, bool &created)
{
    KIVOBDB *store = KIVOBDbOpenMode(path.c_str(), O_RDWR, duplicates ? 1 : 0, mode);
    if (store != nullptr)
        return store;
    store = KIVOBDbOpenMode(path.c_str(), O_RDWR | O_CREAT, duplicates ? 1 : 0, mode);
    if (store == nullptr) {
        SLIB_LOG_AT(LOG_ERR, "KIVOBDbOpen [%s] failed. kivoerr=0x%04X", path.c_str(), SLIBErrorGet());
        return nullptr;
    }
    if (KIVOBDbDeprecatedSet(store, 0) != 0) {
        KIVOBDbClose(store);
        return nullptr;
    }
    created = true;
    return store;
}

} // namespace slib::accounts
