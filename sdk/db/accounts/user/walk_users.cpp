/*
 * Walks the name store from its first record and passes each listed user to a visitor. Each line
 * is parsed as a colon-separated passwd entry, typed as domain or local by its name, and filtered
 * by the enumeration mask.
 */
#include <sdk/db.h>
#include <sdk/error.h>

#include "user_internal.h"

namespace slib::accounts::user {

namespace {

enum { kPasswdFields = 7 };

// The user of a name-store line; false for a line that does not parse or is not listed.
bool listed(std::string_view line, int mask, ListedUser &user)
{
    // "alice:x:1026:100:::/bin/sh" splits into exactly 7 fields. A line with another field count,
    // an empty name, or an unparsable uid or gid is skipped.
    const auto fields = split_fields(line, ':');
    if (fields.size() != kPasswdFields || fields[0].empty() || !parse_int(fields[2], -1, user.uid) ||
        !parse_int(fields[3], -1, user.gid))
        return false;
    user.name = fields[0];
    user.type = user.name.find('\\') != std::string_view::npos ? KIVO_USER_TYPE_DOMAIN : KIVO_USER_TYPE_LOCAL;
    if (user.type == KIVO_USER_TYPE_DOMAIN)
        return (mask & KIVO_USER_ENUM_DOMAIN) != 0;
    return (mask & KIVO_USER_ENUM_LOCAL) != 0 && uid_is_listed(user.uid);
}

} // namespace

int walk_users(KIVOUSERDB *db, int mask, const std::function<bool(const ListedUser &)> &visit)
{
    Cursor cursor(db->pPWDName, KIVO_BDB_CURSOR_FIRST, true);
    std::string_view key;
    std::string_view line;
    for (;;) {
        // next returns 0 at the end of the store, a negative value on failure and a positive value
        // for a record.
        const int rc = cursor.next(key, line);
        if (rc == 0)
            return 0;
        if (rc < 0) {
            SLIB_ERR(ERR_ENUM_FAILED);
            return -1;
        }
        ListedUser user{};
        // A visitor returning false stops the walk with -1 and sets no error code.
        if (listed(line, mask, user) && !visit(user))
            return -1;
    }
}

} // namespace slib::accounts::user
