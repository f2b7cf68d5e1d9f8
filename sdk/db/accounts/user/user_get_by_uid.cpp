/*
 * Looks up a user by uid under a read lock, mapping the uid key to the user's key through the uid
 * store and then reading the user's records. It also installs, at start-up, a uid-to-name lookup
 * for events that calls this same lookup. A uid with no record reports ERR_USER_MISSING.
 */
#include <cstdlib>

#include <sdk/error.h>
#include <sdk/internal/event_user_name.h>
#include <sdk/user.h>

#include "user_internal.h"

namespace {

// Events name their users as the appliance's own files know them.
std::string event_user_name(uid_t uid)
{
    // Any exception, a uid above the int range or a failed lookup gives an empty name.
    return slib::no_throw(std::string(), SLIB_SOURCE, __LINE__, [&] {
        KIVOUSER *user = nullptr;
        std::string name;
        if (uid <= static_cast<uid_t>(0x7fffffff) && KIVOUserGetByUid(static_cast<int>(uid), &user) == 0)
            name = user->szName;
        std::free(user);
        return name;
    });
}

} // namespace

namespace slib::accounts::user {

void install_event_lookup() noexcept
{
    slib::events::set_user_name_lookup(event_user_name);
}

} // namespace slib::accounts::user

namespace {

// At start-up in every program that links this file.
const bool installed_at_start = (slib::accounts::user::install_event_lookup(), true);

} // namespace

extern "C" int KIVOUserGetByUid(int uid, KIVOUSER **user)
{
    using namespace slib::accounts::user;
    static_cast<void>(installed_at_start);
    if (user == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        Lock lock;
        Db db = open_for_reading(lock);
        if (!db)
            return -1;
        std::string key;
        // A missing uid record reports ERR_USER_MISSING, and other read errors keep their own
        // error.
        if (get_text(db->pPWDUID, uid_key(uid), key) != 0) {
            if (SLIBErrorGet() == ERR_NOT_FOUND)
                SLIB_ERR(ERR_USER_MISSING);
            return -1;
        }
        if (KIVOUserDBGet(db.get(), key.c_str(), user) != 0)
            return -1;
        db.reset();
        // On a failed lock release the allocated user is freed, so the caller never gets a result
        // with -1.
        if (lock.release() != 0) {
            std::free(*user);
            *user = nullptr;
            return -1;
        }
        return 0;
    });
}
