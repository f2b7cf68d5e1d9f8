/*
 * Collects each domain user name referred to in any share's deny, read-write or read-only list,
 * pushes each into *out once, and returns how many were pushed. Items starting with '@' are groups
 * and are expanded to their members. A group reference for domain users expands to every domain
 * user in the user store. Only names containing a backslash are treated as domain names, and the
 * whole walk runs under the SMB read lock.
 */
#include <cstdlib>
#include <set>

#include <sdk/error.h>
#include <sdk/group.h>
#include <sdk/lock.h>
#include <sdk/share.h>
#include <sdk/strlist.h>
#include <sdk/unicode.h>

#include "user_internal.h"

namespace slib::accounts::user {

namespace {

struct ShareDbCloser {
    void operator()(KIVOSHAREDB *db) const { KIVOShareDBClose(db); }
};

// Pushes each domain name once.
class DomainNames {
public:
    // out is not owned; only names pushed through this object are counted.
    explicit DomainNames(SLIBSTRLIST **out) : out_(out) {}
    int pushed() const { return pushed_; }

    bool add(std::string_view name)
    {
        // A name without a backslash is skipped without counting as a failure.
        if (name.find('\\') == std::string_view::npos)
            return true;
        const std::string text(name);
        // A name already seen is skipped, so repeated references push it only once.
        if (!seen_.insert(text).second)
            return true;
        if (SLIBSzListPush(out_, text.c_str()) < 0) {
            SLIB_LOG_AT(LOG_ERR, "ListPush %s fail", text.c_str());
            return false;
        }
        ++pushed_;
        return true;
    }

private:
    SLIBSTRLIST **out_;
    std::set<std::string> seen_;
    int pushed_ = 0;
};

// A group reference standing for every domain user ("DOMAIN\domain users").
bool names_all_domain_users(const std::string &group)
{
    std::string upper;
    // The comparison is done on the upper case, so "corp\Domain Users" matches.
    return upper_name(group.c_str(), upper) && upper.find("\\DOMAIN USERS") != std::string::npos;
}

bool add_all_domain_users(DomainNames &names)
{
    Lock lock;
    // This password read lock is taken while the SMB lock is held, so the SMB lock always comes
    // first.
    ReadDb db = open_for_reading(lock);
    if (!db)
        return false;
    return walk_users(db.get(), KIVO_USER_ENUM_DOMAIN, [&](const ListedUser &user) { return names.add(user.name); }) ==
           0;
}

bool add_group_members(DomainNames &names, const std::string &group)
{
    if (names_all_domain_users(group))
        return add_all_domain_users(names);
    Malloced<SLIBSTRLIST> members(PslSLIBSzListAlloc(SLIB_LIST_MIN_SIZE));
    if (!members)
        return false;
    // The list goes to the call through list and is taken back afterwards, so members owns
    // whatever the call leaves there.
    SLIBSTRLIST *list = members.release();
    const int rc = KIVOGroupListMember(group.c_str(), &list);
    members.reset(list);
    if (rc != 0)
        return true; // a group that cannot be read names nobody
    for (uint32_t i = 0; i < list->count; ++i) {
        if (!names.add(SLIBSzListGet(list, static_cast<int>(i))))
            return false;
    }
    return true;
}

bool add_list(DomainNames &names, const char *list)
{
    // A null list is read as empty, and empty items such as those between two commas are skipped.
    for (std::string_view item : split_fields(list != nullptr ? list : "", ',')) {
        if (item.empty())
            continue;
        // The '@' is stripped before the group is looked up.
        const bool ok = item.front() == '@' ? add_group_members(names, std::string(item.substr(1))) : names.add(item);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

int push_share_domain_users(SLIBSTRLIST **out)
{
    Lock lock;
    if (lock.take(SLIB_LOCK_SMB | SLIB_LOCK_READ) != 0)
        return -1;
    std::unique_ptr<KIVOSHAREDB, ShareDbCloser> shares(KIVOShareDBOpen());
    if (!shares) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    DomainNames names(out);
    for (;;) {
        KIVOSHARE *share = nullptr;
        const int rc = KIVOShareDBCursorGet(shares.get(), &share);
        // Each record is freed at the end of its round, including on the early returns.
        Malloced<KIVOSHARE> owned(share);
        if (rc != 0) {
            if (SLIBErrorGet() != ERR_END_OF_DATA)
                return -1;
            break;
        }
        if (!add_list(names, share->szDenyList) || !add_list(names, share->szRWList) ||
            !add_list(names, share->szROList))
            return -1;
    }
    // The share store is closed before the lock is released.
    shares.reset();
    // A failed release turns the whole call into -1, though the names stay in *out.
    return lock.release() != 0 ? -1 : names.pushed();
}

} // namespace slib::accounts::user
