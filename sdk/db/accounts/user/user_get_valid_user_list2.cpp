/*
 * Filters a comma-separated name list down to the names that exist, written in their stored
 * spelling, and puts the comma-joined result into the caller's buffer, grown through
 * KIVOCheckAndRealloc. Each item is upper-cased to a key. Empty, unkeyable and "NOBODY" items are
 * skipped, and of repeated keys only the first is kept. Filter decides each remaining name: "@"
 * names go to the group database, names without a backslash to the user name store, and backslash
 * names are kept only on a domain member.
 */
#include <cstring>
#include <set>

#include <sdk/db.h>
#include <sdk/error.h>
#include <sdk/group.h>
#include <sdk/user.h>

#include "accounts_internal.h"
#include "user_internal.h"

namespace {

using namespace slib::accounts::user;

// The stored spelling of a name: the text before the first ":" of its line; "" when absent.
int stored_spelling(KIVOBDB *store, const std::string &key, std::string &spelling)
{
    // A missing record is not an error: it returns 0 with an empty spelling, which drops the name.
    spelling.clear();
    std::string line;
    if (get_text(store, key, line) != 0)
        return SLIBErrorGet() == ERR_NOT_FOUND ? 0 : -1;
    // A line with no colon yields the whole line.
    spelling = line.substr(0, line.find(':'));
    return 0;
}

class Filter {
public:
    Filter(KIVOGROUPDB *groups, KIVOUSERDB *users) : groups_(groups), users_(users) {}

    // The name as it is kept ("" to drop it), or -1.
    int valid_name(const std::string &name, std::string &out)
    {
        out.clear();
        // front() is reached only for non-empty names, since the caller skips empty ones.
        if (name.front() == '@')
            return group_name(name.substr(1), out);
        std::string key;
        if (!upper_name(name.c_str(), key))
            return 0; // no key, no user
        if (name.find('\\') == std::string::npos)
            return stored_spelling(users_->pPWDName, key, out);
        if (!domain_member())
            return 0;
        // While the domain store needs a rebuild, a backslash name is kept as given without a
        // lookup.
        if (KIVOBDbDomainIsNeedToRebuild(users_->pPWDName) == 1) {
            out = name;
            return 0;
        }
        return stored_spelling(users_->pPWDName, key, out);
    }

private:
    int group_name(const std::string &group, std::string &out)
    {
        // A group name with no group database fails the whole list with ERR_MALFORMED.
        if (groups_ == nullptr) {
            SLIB_ERR(ERR_MALFORMED);
            return -1;
        }
        std::string key;
        if (group.empty() || !upper_name(group.c_str(), key))
            return 0;
        if (stored_spelling(groups_->pGRPName, key, out) != 0)
            return -1;
        if (!out.empty())
            out = std::string("@").append(out);
        return 0;
    }

    bool domain_member()
    {
        // Domain membership is asked once per Filter and cached, with -1 meaning not yet asked.
        if (member_ < 0)
            member_ = slib::accounts::is_domain_member() ? 1 : 0;
        return member_ == 1;
    }

    KIVOGROUPDB *groups_;
    KIVOUSERDB *users_;
    int member_ = -1;
};

// The block must hold the text and its terminator, for example 10 bytes for "alice,bob". On
// failure *buf is set to null and *len to 0.
int put_result(const std::string &joined, char **buf, int *len)
{
    void *block = *buf;
    if (KIVOCheckAndRealloc(&block, len, static_cast<int>(joined.size() + 1)) != 0) {
        *buf = nullptr;
        *len = 0;
        return -1;
    }
    *buf = static_cast<char *>(block);
    std::memcpy(*buf, joined.c_str(), joined.size() + 1);
    return 0;
}

} // namespace

extern "C" int KIVOUserGetValidUserList2(const char *names, char **buf, int *len, KIVOGROUPDB *group_db,
                                         KIVOUSERDB *user_db)
{
    // A non-null *buf must come with a positive *len.
    if (names == nullptr || buf == nullptr || len == nullptr || user_db == nullptr ||
        (*buf != nullptr && *len <= 0)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        Filter filter(group_db, user_db);
        std::set<std::string> seen;
        std::string joined;
        for (std::string_view item : split_fields(names, ',')) {
            const std::string name(item);
            std::string key;
            // The key enters seen before the name is checked, so "bob" after "BOB" is dropped even
            // when "BOB" itself was not kept.
            if (name.empty() || !upper_name(name.c_str(), key) || key == "NOBODY" || !seen.insert(key).second)
                continue;
            std::string kept;
            if (filter.valid_name(name, kept) != 0)
                return -1;
            if (kept.empty())
                continue;
            if (!joined.empty())
                joined += ',';
            joined += kept;
        }
        return put_result(joined, buf, len);
    });
}
