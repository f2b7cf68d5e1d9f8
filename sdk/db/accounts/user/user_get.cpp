/*
 * Reads one user by name under a read lock: the name is upper-cased to a key, and KIVOUserDBGet
 * allocates the result. If releasing the lock fails, that result is freed and *user set to null
 * before -1 is returned.
 */
#include <cstdlib>

#include <sdk/error.h>
#include <sdk/user.h>

#include "user_internal.h"

extern "C" int KIVOUserGet(const char *name, KIVOUSER **user)
{
    using namespace slib::accounts::user;
    if (name == nullptr || user == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        std::string key;
        if (!upper_name(name, key))
            return -1;
        Lock lock;
        ReadDb db = open_for_reading(lock);
        if (!db || KIVOUserDBGet(db.get(), key.c_str(), user) != 0)
            return -1;
        db.reset();
        if (lock.release() != 0) {
            std::free(*user);
            *user = nullptr;
            return -1;
        }
        return 0;
    });
}
