/*
 * Joins the caller's null-terminated name array with commas and passes it to
 * KIVOUserGetValidUserList2, with the user database open for reading under its lock. The group
 * database is opened, under a group read lock, only when some name starts with "@". The databases
 * are closed before their locks are released, the group lock first.
 */
#include <memory>

#include <sdk/error.h>
#include <sdk/group.h>
#include <sdk/lock.h>
#include <sdk/user.h>

#include "user_internal.h"

namespace {

struct GroupDbCloser {
    void operator()(KIVOGROUPDB *db) const { KIVOGroupDBClose(db); }
};

} // namespace

extern "C" int KIVOUserGetValidUserList(const char **names, char **buf, int *len)
{
    using namespace slib::accounts::user;
    if (names == nullptr || buf == nullptr || len == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        std::string joined;
        bool names_groups = false;
        for (const char **name = names; *name != nullptr; ++name) {
            if (!joined.empty())
                joined += ',';
            joined += *name;
            // A leading "@" marks a group name and is the only thing that makes the group database
            // needed.
            names_groups = names_groups || **name == '@';
        }
        Lock lock;
        ReadDb users = open_for_reading(lock);
        if (!users)
            return -1;
        // The group database only when a group is named: the group database's own build checks
        // its members through here.
        Lock group_lock;
        std::unique_ptr<KIVOGROUPDB, GroupDbCloser> groups;
        if (names_groups) {
            if (group_lock.take(SLIB_LOCK_GR | SLIB_LOCK_READ) != 0)
                return -1;
            groups.reset(KIVOGroupDBOpen());
            if (!groups) {
                SLIB_ERR(ERR_OPEN_FAILED);
                return -1;
            }
        }
        if (KIVOUserGetValidUserList2(joined.c_str(), buf, len, groups.get(), users.get()) != 0)
            return -1;
        groups.reset();
        users.reset();
        // The || short-circuits: when releasing the group lock fails, the user lock is not
        // released here.
        return group_lock.release() != 0 || lock.release() != 0 ? -1 : 0;
    });
}
