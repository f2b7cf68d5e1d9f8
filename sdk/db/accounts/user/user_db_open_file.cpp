/*
 * Opens each store of a user database under a base path into a zeroed handle. When any store had
 * to be created, the handle is filled through KIVOUserDBBuild, and then every store is opened
 * again into a new handle. The caller's *db is closed and replaced only once the final handle is
 * complete. The result is 1 when stores were created, 0 when all existed and -1 on failure.
 */
#include <cstdlib>

#include <sdk/error.h>
#include <sdk/user.h>

#include "accounts_internal.h"
#include "user_internal.h"

namespace {

using namespace slib::accounts::user;

// Stores marked secret get kSecretStoreMode, and all others kStoreMode.
mode_t store_mode(int index)
{
    return store_spec(index).secret ? slib::accounts::kSecretStoreMode : slib::accounts::kStoreMode;
}

// Opens (or creates) the five stores into db; sets created when one had to be made.
int open_stores(KIVOUSERDB &db, const char *base, bool &created)
{
    for (int i = 0; i < kStoreCount; ++i) {
        store_at(db, i) = slib::accounts::open_store(store_path(base, i), store_spec(i).duplicates, store_mode(i),
                                                     created);
        if (store_at(db, i) == nullptr)
            return -1;
    }
    return 0;
}

// calloc zeroes the handle, so every store pointer starts null until open_stores sets it.
Db new_handle()
{
    return Db(static_cast<KIVOUSERDB *>(std::calloc(1, sizeof(KIVOUSERDB))));
}

} // namespace

extern "C" int KIVOUserDBOpenFile(KIVOUSERDB **db, const char *base)
{
    if (db == nullptr || base == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        Db handle = new_handle();
        if (!handle) {
            SLIB_ERR(ERR_OUT_OF_MEMORY);
            return -1;
        }
        bool created = false;
        if (open_stores(*handle, base, created) != 0)
            return -1;
        if (created) {
            // The built handle is dropped by assigning a new one, and the stores are reopened so
            // the returned handle sees what the build wrote.
            if (KIVOUserDBBuild(handle.get()) != 0)
                return -1;
            handle = new_handle();
            if (!handle) {
                SLIB_ERR(ERR_OUT_OF_MEMORY);
                return -1;
            }
            bool again = false;
            if (open_stores(*handle, base, again) != 0)
                return -1;
        }
        // The handle the caller held before is closed only here, after the new handle is open.
        KIVOUserDBClose(*db);
        *db = handle.release();
        return created ? 1 : 0;
    });
}
