/*
 * Lists user names into a string list, allocating the list when *out is null and otherwise
 * appending to it. When asked, share-domain users are pushed first. Then walk_users visits the
 * users mask selects in the database opened for reading under a lock, and each name is pushed. The
 * result is the number pushed by this call, or -1.
 */
#include <sdk/error.h>
#include <sdk/strlist.h>
#include <sdk/user.h>

#include "user_internal.h"

extern "C" int KIVOUserEnum(SLIBSTRLIST **out, int mask)
{
    using namespace slib::accounts::user;
    constexpr int kKinds = KIVO_USER_ENUM_LOCAL | KIVO_USER_ENUM_DOMAIN | KIVO_USER_ENUM_SHARE_DOMAIN;
    // The mask must name at least one of the three kinds.
    if (out == nullptr || (mask & kKinds) == 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        if (*out == nullptr && (*out = PslSLIBSzListAlloc(SLIB_LIST_MIN_SIZE)) == nullptr)
            return -1;
        int pushed = 0;
        if ((mask & KIVO_USER_ENUM_SHARE_DOMAIN) != 0 && (pushed = push_share_domain_users(out)) < 0)
            return -1;
        Lock lock;
        ReadDb db = open_for_reading(lock);
        if (!db)
            return -1;
        const int walked = walk_users(db.get(), mask, [&](const ListedUser &user) {
            const std::string name(user.name);
            if (SLIBSzListPush(out, name.c_str()) < 0)
                return false;
            ++pushed;
            return true;
        });
        if (walked != 0)
            return -1;
        // The database is closed before the lock is released, and a failed release turns the count
        // into -1.
        db.reset();
        return lock.release() != 0 ? -1 : pushed;
    });
}
