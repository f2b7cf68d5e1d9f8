/*
 * Removes one user name from the uid index. The other names sharing the uid are collected first,
 * the uid's record is deleted, and each of those names is written back under the same uid.
 */
#include <sdk/db.h>
#include <sdk/error.h>

#include "user_internal.h"

namespace slib::accounts::user {

namespace {

// The other users that share a uid: deleting the uid's records drops theirs too.
int other_holders(KIVOUSERDB &db, const std::string &id, const std::string &key, std::vector<std::string> &others)
{
    Cursor cursor(db.pPWDUID, KIVO_BDB_CURSOR_FIRST, true);
    std::string_view uid;
    std::string_view name;
    for (;;) {
        const int rc = cursor.next(uid, name);
        // A positive result is a record read; 0 ends the walk successfully and a negative result
        // is a failure.
        if (rc <= 0)
            return rc;
        if (uid == id && name != key)
            others.emplace_back(name);
    }
}

} // namespace

int drop_uid(KIVOUSERDB &db, const std::string &id, const std::string &key)
{
    std::vector<std::string> others;
    if (other_holders(db, id, key, others) != 0)
        return -1;
    // ERR_NOT_FOUND is accepted, because a uid with no record has nothing to drop.
    if (KIVOBDbDelete(db.pPWDUID, id.c_str(), static_cast<int>(id.size() + 1)) != 0 && SLIBErrorGet() != ERR_NOT_FOUND)
        return -1;
    for (const std::string &other : others) {
        if (put_text(db.pPWDUID, id, other) != 0)
            return -1;
    }
    return 0;
}

} // namespace slib::accounts::user
