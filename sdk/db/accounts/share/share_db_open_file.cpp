/*
 * Opens the share store at a path into a freshly allocated handle; a store that had to be created
 * is filled from smb.conf and reopened. The new handle replaces any handle already in *db only
 * after every step succeeded. The result is 1 for a created store, 0 for an existing one and -1 on
 * failure.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include <sdk/error.h>
#include <sdk/share.h>

#include "accounts_internal.h"

namespace {

using slib::accounts::kStoreMode;
using slib::accounts::open_store;

// Lets unique_ptr close a half-built handle on every failing path.
struct DbCloser {
    void operator()(KIVOSHAREDB *db) const { KIVOShareDBClose(db); }
};
using OwnedDb = std::unique_ptr<KIVOSHAREDB, DbCloser>;

// Fills a store just created from smb.conf and opens it again; a store that could not be
// filled is removed, so that the next open builds it anew rather than trusting it.
int fill_new_store(OwnedDb &db, const char *path)
{
    int rc = -1;
    if (slib::File conf(std::fopen(KIVO_SMB_CONF_PATH, "re")); !conf)
        SLIB_ERR(ERR_OPEN_FAILED);
    else
        rc = KIVOShareDBBuild(conf.get(), db.get());
    // The store is closed whether or not the build worked. The pointer is cleared so the handle
    // never keeps a closed store.
    KIVOBDbClose(db->pShareDB);
    db->pShareDB = nullptr;
    if (rc != 0) {
        unlink(path);
        return -1;
    }
    // The filled store is opened again read-write with the same mode used to create it.
    db->pShareDB = KIVOBDbOpenMode(path, O_RDWR, 0, kStoreMode);
    if (db->pShareDB == nullptr) {
        SLIB_LOG_AT(LOG_ERR, "KIVOBDbOpen [%s] failed. kivoerr=0x%04X", path, SLIBErrorGet());
        return -1;
    }
    return 0;
}

} // namespace

extern "C" int KIVOShareDBOpenFile(KIVOSHAREDB **db, const char *path)
{
    if (db == nullptr || path == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        // calloc zeroes the handle, so every member other than pShareDB starts null.
        OwnedDb handle(static_cast<KIVOSHAREDB *>(std::calloc(1, sizeof(KIVOSHAREDB))));
        if (!handle) {
            SLIB_ERR(ERR_OUT_OF_MEMORY);
            return -1;
        }
        bool created = false;
        handle->pShareDB = open_store(path, false, kStoreMode, created);
        if (handle->pShareDB == nullptr)
            return -1;
        // On this failure DbCloser closes the new handle and *db is left as it was.
        if (created && fill_new_store(handle, path) != 0)
            return -1;
        // The caller's old handle is closed only now, once the new one is complete.
        if (*db != nullptr)
            KIVOShareDBClose(*db);
        *db = handle.release();
        return created ? 1 : 0;
    });
}
