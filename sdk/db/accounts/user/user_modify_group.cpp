/*
 * Carries user renames into the member lists of local groups. Under the group write lock, every
 * local group is walked and its members are joined into one comma list. That list is rewritten
 * through KIVOUserModifyListConfig with the renames map, and a new record is allocated for each
 * group whose list changed. The changed groups are set only after the walk ends, and the group
 * database is dumped once, only if any group changed.
 */
#include <strings.h>

#include <cstdlib>
#include <vector>

#include <sdk/error.h>
#include <sdk/group.h>
#include <sdk/lock.h>
#include <sdk/user.h>

#include "user_internal.h"

namespace {

using namespace slib::accounts::user;

struct GroupDbCloser {
    void operator()(KIVOGROUPDB *db) const { KIVOGroupDBClose(db); }
};
using GroupDb = std::unique_ptr<KIVOGROUPDB, GroupDbCloser>;
using Group = slib::Malloced<KIVOGROUP>;

// Members are joined with commas; a null member array gives an empty string.
std::string members_of(const KIVOGROUP &group)
{
    std::string joined;
    for (char **member = group.pszMember; member != nullptr && *member != nullptr; ++member) {
        if (!joined.empty())
            joined += ',';
        joined += *member;
    }
    return joined;
}

// The group with its renamed members; null when none of them was renamed.
int renamed_group(const KIVOGROUP &group, const SLIBSTRHASH *renames, Group &out)
{
    const std::string members = members_of(group);
    char *list = nullptr;
    int len = 0;
    // On 0 the returned list points at members' own text and on -1 nothing was allocated, so only
    // the 1 case hands over a buffer to free.
    const int changed = KIVOUserModifyListConfig(members.c_str(), &list, &len, renames);
    if (changed <= 0)
        return changed;
    slib::Malloced<char> owned(list);
    // The views from split_fields are not NUL-terminated, so each name is copied into a string
    // before its pointer goes into the null-ended array.
    std::vector<std::string> names;
    for (std::string_view name : split_fields(list, ','))
        names.emplace_back(name);
    std::vector<const char *> array;
    for (const std::string &name : names)
        array.push_back(name.c_str());
    array.push_back(nullptr);
    KIVOGROUP *record = nullptr;
    const int rc = KIVOGroupAlloc2(&record, group.szName, group.gid, array.data());
    // out takes the record whatever rc is, so anything allocated is freed even on failure.
    out.reset(record);
    return rc != 0 ? -1 : 1;
}

// The local groups whose member lists name a renamed user, with their new lists. "users" holds
// every user by its gid and is left as it is.
int collect(KIVOGROUPDB *db, const SLIBSTRHASH *renames, std::vector<Group> &changed)
{
    for (;;) {
        KIVOGROUP *group = nullptr;
        const int rc = KIVOGroupDBGetByCursor(db, &group, KIVO_GROUP_TYPE_LOCAL, 1);
        // The record is owned before rc is checked, so it is freed on every path, including the
        // skip of "users".
        Group owned(group);
        if (rc != 0)
            return SLIBErrorGet() == ERR_END_OF_DATA ? 0 : -1;
        if (strcasecmp(group->szName, "users") == 0)
            continue;
        Group renamed;
        const int r = renamed_group(*group, renames, renamed);
        if (r < 0)
            return -1;
        if (r == 1)
            changed.push_back(std::move(renamed));
    }
}

int store(KIVOGROUPDB *db, const std::vector<Group> &changed)
{
    for (const Group &group : changed) {
        std::string key;
        if (!upper_name(group->szName, key) ||
            KIVOGroupDBSet(db, key.c_str(), static_cast<int>(key.size() + 1), group.get()) != 0) {
            SLIB_LOG_AT(LOG_ERR, "KIVOGroupDBSet [%s] failed. kivoerr=0x%04X", group->szName, SLIBErrorGet());
            return -1;
        }
    }
    // When no group changed, nothing is dumped.
    return changed.empty() ? 0 : KIVOGroupDBDump(db);
}

} // namespace

extern "C" int KIVOUserModifyGroup(const SLIBSTRHASH *renames)
{
    if (renames == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        Lock lock;
        if (lock.take(SLIB_LOCK_GR | SLIB_LOCK_WRITE) != 0)
            return -1;
        GroupDb db(KIVOGroupDBOpen());
        if (!db) {
            SLIB_ERR(ERR_OPEN_FAILED);
            return -1;
        }
        std::vector<Group> changed;
        if (collect(db.get(), renames, changed) != 0 || store(db.get(), changed) != 0)
            return -1;
        // The group database is closed while the lock is still held; the release result becomes
        // the return value.
        db.reset();
        return lock.release();
    });
}
