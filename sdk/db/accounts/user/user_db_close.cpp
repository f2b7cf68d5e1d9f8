/*
 * Closes each store that a user database handle has set, then frees the handle; a null handle is
 * ignored.
 */
#include <cstdlib>

#include <sdk/user.h>

#include "user_internal.h"

extern "C" void KIVOUserDBClose(KIVOUSERDB *db)
{
    using namespace slib::accounts::user;
    if (db == nullptr)
        return;
    for (int i = 0; i < kStoreCount; ++i) {
        if (store_at(*db, i) != nullptr)
            KIVOBDbClose(store_at(*db, i));
    }
    std::free(db);
}
