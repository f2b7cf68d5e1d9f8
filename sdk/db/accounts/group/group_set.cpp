/*
 * Adds or changes a group under the write lock on user, group and SMB files. A null old_name
 * stores a new group; otherwise the group stored under old_name is replaced. If the stored old
 * name differs from the new one, "@old" entries in share user lists are rewritten as well. A gid
 * of -1 picks a free gid, records it as the counter and writes it back into the caller's group.
 * Changes are dumped to the text files. On any failure after the stores were touched, they are
 * marked so the next open rebuilds them.
 */
#include <sdk/error.h>
#include <sdk/group.h>
#include <sdk/unicode.h>

#include "accounts_internal.h"
#include "group_internal.h"

using namespace slib::accounts::group;

namespace {

int key_of(const char *name, std::string &key)
{
    // An empty key is rejected, as is one that does not fit.
    if (!upper_key(name, key) || key.empty()) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return 0;
}

// Stores the record as a new group, or over the old one; old_stored receives the old name as it
// was stored, touched whether the stores may have changed.
int store_group(KIVOGROUPDB *db, const char *old_name, KIVOGROUP *record, std::string &old_stored, bool &touched)
{
    std::string key;
    if (key_of(record->szName, key) != 0)
        return -1;
    // The key length passed counts its NUL, as keys are stored that way.
    const bool exists = KIVOGroupDBCheckExists(db, key.c_str(), static_cast<int>(key.size()) + 1, nullptr, 0) == 1;
    // Names are compared ignoring case, so a change of letter case alone counts as the same name,
    // and then the record must already exist.
    const bool same_name = old_name != nullptr && SLIBUnicodeUTF8StrCaseCmp(old_name, record->szName) == 0;
    // With new name "dev" and "DEV" already stored, the result is ERR_GROUP_EXISTS. Renaming "dev"
    // to "Dev" with no "DEV" record gives ERR_GROUP_MISSING.
    if (!same_name && exists) {
        SLIB_ERR(ERR_GROUP_EXISTS);
        return -1;
    }
    if (same_name && !exists) {
        SLIB_ERR(ERR_GROUP_MISSING);
        return -1;
    }
    std::string old_key;
    if (old_name != nullptr) {
        // The old name is read back as it was stored, so the share lists are searched with the
        // stored spelling rather than the caller's.
        char stored[kKeySize] = "";
        if (key_of(old_name, old_key) != 0)
            return -1;
        const int length = static_cast<int>(old_key.size()) + 1;
        if (KIVOGroupDBCheckExists(db, old_key.c_str(), length, stored, sizeof stored) != 1) {
            SLIB_ERR(ERR_GROUP_MISSING);
            return -1;
        }
        old_stored = stored;
    }
    // From here on the stores may have changed, so callers must call forget_change on failure.
    touched = true;
    if (KIVOGroupDBSet(db, old_name != nullptr ? old_key.c_str() : nullptr, static_cast<int>(old_key.size()) + 1,
                       record) != 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOGroupDBSet failed. kivoerr=0x%04X", SLIBErrorGet());
        return -1;
    }
    return 0;
}

// A change the text files did not take must not outlive the call: the next open rebuilds the
// stores from the files.
void forget_change(KIVOGROUPDB *db)
{
    KIVOBDbConfSyncTimeSet(db->pGRPName, -1);
}

int set_under_lock(const char *old_name, KIVOGROUP *group, std::string &old_stored)
{
    GroupDb db(KIVOGroupDBOpen());
    if (!db) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    // The work is done on a copy, so the caller's group is changed only on success, and then only
    // its gid.
    KIVOGROUP record = *group;
    const bool new_gid = record.gid == -1;
    // A failed free-gid search is reported as ERR_BAD_PARAMETER, replacing the code
    // KIVOGroupGetFreeGid left.
    if (new_gid && (record.gid = KIVOGroupGetFreeGid(db.get())) == -1) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    bool touched = false;
    // The counter is raised only for a gid chosen here; a gid the caller gave leaves it alone.
    if (store_group(db.get(), old_name, &record, old_stored, touched) != 0 ||
        (new_gid && slib::accounts::id_counter_set(db->pGRPGID, kCurrentGid, record.gid) != 0)) {
        // When the stores were never touched, nothing needs marking.
        if (touched)
            forget_change(db.get());
        return -1;
    }
    if (KIVOGroupDBDump(db.get()) != 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOGroupDBDump failed. kivoerr=0x%04X", SLIBErrorGet());
        forget_change(db.get());
        return -1;
    }
    group->gid = record.gid;
    return 0;
}

} // namespace

extern "C" int KIVOGroupSet(const char *old_name, KIVOGROUP *group)
{
    return SLIB_NO_THROW(-1, [&] {
        if (group == nullptr || group->szName == nullptr) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        GroupLock lock(kWriteLock);
        if (!lock.held())
            return -1;
        // The share database is opened only for a rename, and before set_under_lock changes
        // anything. If it fails to open, rename_group_in_shares reports -1 after the group is
        // already stored.
        ShareDb shares(old_name != nullptr ? KIVOShareDBOpen() : nullptr);
        std::string old_stored;
        if (set_under_lock(old_name, group, old_stored) != 0)
            return -1;
        // This comparison is exact, so a change of case alone still rewrites the share lists.
        if (old_name != nullptr && old_stored != group->szName &&
            rename_group_in_shares(shares.get(), old_stored.c_str(), group->szName) != 0)
            return -1;
        // The result of unlocking becomes the result of the call.
        return lock.release();
    });
}
