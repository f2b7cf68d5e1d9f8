/*
 * Adds or changes one local group. The name is checked and upper-cased into its key, and the
 * record is packed to text before anything is removed. With an old key, the old group is deleted
 * and its description line moved under the new name; then the new record and its id entry are
 * written. A system group that cannot be deleted may still be rewritten under its own key, and it
 * keeps its id entry.
 */
#include <strings.h>

#include <cstring>

#include <sdk/error.h>
#include <sdk/group.h>

#include "group_internal.h"

namespace {

using namespace slib::accounts::group;

// The text record of the group, its members checked against the users.
int pack(KIVOGROUP *record, std::string &text)
{
    struct group unix_group {};
    if (KIVOGroupToUnixGroup(record, &unix_group) != 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOGroupToUnixGroup failed. kivoerr=0x%04X", SLIBErrorGet());
        return -1;
    }
    char *buf = nullptr;
    int size = 0;
    const int length = KIVOGroupDBPackFromUnix(&unix_group, &buf, &size);
    slib::Malloced<char> owned(buf);
    if (length < 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOGroupDBPackFromUnix failed. kivoerr=0x%04X", SLIBErrorGet());
        return -1;
    }
    text.assign(owned.get());
    return 0;
}

// Removes the old entry; a system group may stay in place when it is changed under its own name
// ("users" never changes). keep_id tells that its id entry stays.
int remove_old(KIVOGROUPDB *db, const std::string &old_key, const std::string &new_key, bool &keep_id)
{
    keep_id = false;
    // The length passed counts the key's terminating null.
    if (KIVOGroupDBDelete(db, old_key.c_str(), static_cast<int>(old_key.size()) + 1) == 0)
        return 0;
    // For example, old key WHEEL and new key WHEEL for a system group keep it in place, while
    // renaming it fails, as does changing USERS.
    if (SLIBErrorGet() == ERR_GROUP_DELETE && old_key == new_key && strcasecmp(old_key.c_str(), "users") != 0) {
        keep_id = true;
        return 0;
    }
    return -1;
}

// The old description line, under the new name.
int move_description(KIVOGROUPDB *db, const std::string &new_key, const char *name, const std::string &line)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
        SLIB_ERR(ERR_MALFORMED);
        return -1;
    }
    // The text from the colon on is kept: "staff:Staff members" renamed to crew becomes
    // "crew:Staff members".
    return store_put(db->pGRPDesc, new_key, name + line.substr(colon));
}

int replace_old(KIVOGROUPDB *db, const std::string &old_key, const std::string &new_key, const char *name,
                bool &keep_id)
{
    std::string description;
    // Read before the old group is removed, since KIVOGroupDBDelete deletes its description.
    const bool described = store_get(db->pGRPDesc, old_key, description) == 0;
    // A group without a description is fine; any other read error fails.
    if (!described && SLIBErrorGet() != ERR_NOT_FOUND)
        return -1;
    if (remove_old(db, old_key, new_key, keep_id) != 0)
        return -1;
    return described ? move_description(db, new_key, name, description) : 0;
}

bool local_name_ok(const char *name)
{
    // Only a result of exactly 1 counts as valid.
    if (KIVOGroupNameIsValid(name) != 1) {
        SLIB_ERR(ERR_GROUP_MALFORMED);
        return false;
    }
    if (std::strchr(name, '\\') != nullptr) {
        SLIB_LOG_AT(LOG_ERR, "Cannot set not-local group. group name=[%s]", name);
        SLIB_ERR(ERR_GROUP_MALFORMED);
        return false;
    }
    return true;
}

} // namespace

extern "C" int KIVOGroupDBSet(KIVOGROUPDB *db, const char *old_key, int old_len, KIVOGROUP *record)
{
    return SLIB_NO_THROW(-1, [&] {
        if (db == nullptr || record == nullptr || record->szName == nullptr || (old_key != nullptr && old_len <= 0)) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        if (!local_name_ok(record->szName))
            return -1;
        std::string new_key;
        // The key is the upper-cased name; a name that cannot be upper-cased fails.
        if (!upper_key(record->szName, new_key)) {
            SLIB_LOG_AT(LOG_ERR, "SLIBUnicodeUTF8StrUpper failed, str=%s.", record->szName);
            return -1;
        }
        // Packed before the old entry goes, so a refused member list loses no group.
        std::string text;
        if (pack(record, text) != 0)
            return -1;
        bool keep_id = false;
        if (old_key != nullptr && replace_old(db, key_text(old_key, old_len), new_key, record->szName, keep_id) != 0)
            return -1;
        if (store_put(db->pGRPName, new_key, text) != 0) {
            SLIB_LOG_AT(LOG_ERR, "KIVOBDbSet pGRPName failed, str=%s. kivoerr=0x%04X", new_key.c_str(), SLIBErrorGet());
            return -1;
        }
        // A group kept in place still has its id entry, so none is added.
        if (!keep_id && store_put(db->pGRPGID, gid_key(record->gid), new_key) != 0) {
            SLIB_LOG_AT(LOG_ERR, "KIVOBDbSet pGRPGID failed. kivoerr=0x%04X", SLIBErrorGet());
            return -1;
        }
        return 0;
    });
}
