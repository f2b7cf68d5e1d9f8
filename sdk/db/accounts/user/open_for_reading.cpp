/*
 * Takes the password read lock into the caller's lock and then opens the user store, returning
 * null if either step fails. The lock stays with the caller's Lock object either way.
 */
#include <sdk/error.h>
#include <sdk/lock.h>

#include "user_internal.h"

namespace slib::accounts::user {

Db open_for_reading(Lock &lock)
{
    if (lock.take(SLIB_LOCK_PW | SLIB_LOCK_READ) != 0)
        return nullptr;
    Db db(KIVOUserDBOpen());
    if (!db)
        SLIB_ERR(ERR_OPEN_FAILED);
    return db;
}

} // namespace slib::accounts::user
