/*
 * Loads the group file into the name and gid stores. Each non-comment line "name:x:gid:members" is
 * kept in pGRPName under its upper-cased name, with the member list cut down to the users
 * KIVOUserGetValidUserList2 accepts. pGRPGID maps the gid key to that name key. One user database
 * is opened for the whole pass and closed when build_group_lines returns.
 */
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sdk/error.h>
#include <sdk/group.h>
#include <sdk/user.h>

#include "accounts_internal.h"
#include "group_internal.h"

namespace slib::accounts::group {

namespace {

struct UserDbCloser {
    void operator()(KIVOUSERDB *db) const { KIVOUserDBClose(db); }
};
using UserDb = std::unique_ptr<KIVOUSERDB, UserDbCloser>;

// The first three fields of a line and the rest (the members); false without three ":".
bool split_line(std::string_view line, std::string_view &head, std::string_view &name, std::string_view &gid,
                std::string_view &members)
{
    // "staff:x:100:alice,bob" gives name "staff", gid "100", head "staff:x:100" and members
    // "alice,bob".
    const size_t first = line.find(':');
    const size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    const size_t third = second == std::string_view::npos ? second : line.find(':', second + 1);
    if (third == std::string_view::npos)
        return false;
    name = line.substr(0, first);
    gid = line.substr(second + 1, third - second - 1);
    head = line.substr(0, third);
    members = line.substr(third + 1);
    return true;
}

int valid_members(std::string_view members, KIVOUSERDB *users, std::string &out)
{
    char *buf = nullptr;
    int len = 0;
    const std::string list(members);
    const int rc = KIVOUserGetValidUserList2(list.c_str(), &buf, &len, nullptr, users);
    // The list is owned and freed whether or not the call succeeded.
    Malloced<char> owned(buf);
    if (rc != 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOUserGetValidUserList2() failed! kivoerr=0x%04X", SLIBErrorGet());
        return -1;
    }
    // When the call returns no list, the group is stored without members.
    out = owned ? owned.get() : "";
    return 0;
}

int store_line(KIVOGROUPDB *db, std::string_view line, KIVOUSERDB *users)
{
    std::string_view head, name, gid_field, members;
    // Lines with fewer than three ":" are skipped, not treated as errors.
    if (!split_line(line, head, name, gid_field, members))
        return 0;
    std::string key;
    int gid = 0;
    if (!upper_key(std::string(name).c_str(), key)) {
        SLIB_LOG_AT(LOG_ERR, "SLIBUnicodeUTF8StrUpper failed, str=%.*s.", static_cast<int>(name.size()), name.data());
        SLIB_ERR(ERR_MALFORMED);
        return -1;
    }
    // A gid of 0 is accepted only when the field starts with "0"; otherwise the line is malformed
    // and the pass stops.
    if (!parse_number(gid_field, gid) || (gid == 0 && (gid_field.empty() || gid_field[0] != '0'))) {
        SLIB_ERR(ERR_MALFORMED);
        return -1;
    }
    std::string kept;
    if (valid_members(members, users, kept) != 0)
        return -1;
    // Another spelling of a name read before is the same group to the stores: the later line
    // stands, and the earlier one's gid no longer names it, so the group is written back once.
    std::string earlier;
    if (store_get(db->pGRPName, key, earlier) == 0) {
        std::string_view old_head, old_name, old_gid, old_members;
        int earlier_gid = 0;
        if (split_line(earlier, old_head, old_name, old_gid, old_members) && parse_number(old_gid, earlier_gid) &&
            drop_id_entry(db->pGRPGID, earlier_gid, key) != 0)
            return -1;
    }
    // The stored line keeps the name as spelled and the second field, with only valid members
    // after the third ":".
    if (store_put(db->pGRPName, key, std::string(head) + ':' + kept) != 0 ||
        store_put(db->pGRPGID, gid_key(gid), key) != 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOBDbSet() failed! kivoerr=0x%04X", SLIBErrorGet());
        return -1;
    }
    return 0;
}

} // namespace

int build_group_lines(KIVOGROUPDB *db)
{
    File in(std::fopen(KIVO_GROUP_PATH, "re"));
    if (!in) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    UserDb users(KIVOUserDBOpen());
    // A user database that will not open fails the pass before any line is read.
    if (!users)
        return -1;
    const int rc = slib::accounts::for_each_line(in.get(), true, [&](std::string_view line) {
        return store_line(db, line, users.get());
    });
    // Only a read failure is logged here, with errno.
    if (rc != 0 && SLIBErrorGet() == ERR_READ_FAILED)
        SLIB_LOG_AT(LOG_ERR, "feof failed. errno=%d/%m", errno);
    return rc;
}

} // namespace slib::accounts::group
