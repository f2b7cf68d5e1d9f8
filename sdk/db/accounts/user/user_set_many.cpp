/*
 * Creates and updates users as one batch under the password, group and share write locks. Each
 * user's texts pass through Batch, which checks names, keys and uids and stores the records in one
 * opened user database, and the database is then dumped. On any failure up to the dump,
 * forget_changes makes the stores follow the unchanged text files again. After the dump, renames
 * are carried into share lists and group members and the user services are updated. The lock is
 * then released and signal 47 is sent.
 */
#include <cstdlib>
#include <set>

#include <sdk/error.h>
#include <sdk/group.h>
#include <sdk/lock.h>
#include <sdk/proc.h>
#include <sdk/share.h>
#include <sdk/strhash.h>
#include <sdk/user.h>

#include "user_internal.h"

namespace {

using namespace slib::accounts::user;

constexpr int kUsersChangedSignal = 47;

UserTexts texts_of(const KIVOUSER &user)
{
    // Null strings become empty texts, and a negative gid becomes kDefaultGid, 100.
    auto text = [](const char *value) { return std::string(value != nullptr ? value : ""); };
    UserTexts t;
    t.name = text(user.szName);
    t.password = text(user.szPassword);
    t.description = text(user.szDescription);
    t.home = text(user.szHome);
    t.shell = text(user.szShell);
    t.mail = text(user.szMail);
    t.uid = user.uid;
    t.gid = user.gid < 0 ? kDefaultGid : user.gid;
    t.expire = user.expire;
    t.no_change = user.noChange;
    t.privilege = user.privilege;
    return t;
}

// 1 when a user with the key exists, 0 when not, -1.
int user_exists(KIVOUSERDB *db, const std::string &key)
{
    std::string line;
    if (get_text(db->pPWDName, key, line) == 0)
        return 1;
    // Any error other than not-found gives -1, so a failed lookup is not taken for an absent name.
    return SLIBErrorGet() == ERR_NOT_FOUND ? 0 : -1;
}

int store(KIVOUSERDB *db, const char *old_key, const UserTexts &t)
{
    KIVOUSER *record = nullptr;
    if (t.alloc(&record) != 0)
        return -1;
    slib::Malloced<KIVOUSER> owned(record);
    // Keys are stored with their NUL, so "ALICE" gives 6; a new user has no old key and a length
    // of 0.
    const int old_len = old_key != nullptr ? static_cast<int>(std::string_view(old_key).size() + 1) : 0;
    return KIVOUserDBSet(db, old_key, old_len, record);
}

// Applies users one by one to the same opened database. It remembers each old key so one batch
// cannot change a user twice, and collects what was set for the steps after the dump.
class Batch {
public:
    explicit Batch(KIVOUSERDB *db) : db_(db) {}
    const std::vector<SetUser> &set() const { return set_; }

    int update(const char *old_name, UserTexts t)
    {
        std::string new_key;
        std::string old_key;
        if (!upper_name(t.name.c_str(), new_key) || !upper_name(old_name, old_key))
            return -1;
        // The given home is ignored: it is always rebuilt from the new name, so a rename moves the
        // home path too.
        t.home = std::string(KIVO_USER_HOME_ROOT) + "/" + t.name;
        // A case-only rename such as "alice" to "Alice" keeps the same key and skips this check; a
        // failed lookup (-1) is refused as well, with its own error code.
        if (new_key != old_key && user_exists(db_, new_key) != 0) {
            SLIB_LOG_AT(LOG_ERR, "pUser->szName[%s] is EXIST.", t.name.c_str());
            SLIB_ERR(ERR_USER_EXISTS);
            return -1;
        }
        if (!old_keys_.insert(old_key).second) {
            SLIB_LOG_AT(LOG_ERR, "Duplicated key:[%s]", old_key.c_str());
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        UserTexts old;
        if (read_user(db_, old_key, old) != 0) {
            SLIB_LOG_AT(LOG_ERR, "szOldName=[%s] is NOT EXIST.", old_name);
            return -1;
        }
        // A negative uid keeps the user's old one.
        if (t.uid < 0)
            t.uid = old.uid;
        if (store(db_, old_key.c_str(), t) != 0) {
            SLIB_LOG_AT(LOG_ERR, "UserSetUpdate() failed. kivoerr=0x%04X", SLIBErrorGet());
            return -1;
        }
        // The old name is recorded so that rename_in_lists can tell renamed users from unchanged
        // ones.
        set_.push_back({std::move(t), old.name});
        return 0;
    }

    int create(UserTexts t)
    {
        std::string key;
        if (KIVOUserNameIsValid(t.name.c_str()) != 1 || !upper_name(t.name.c_str(), key)) {
            SLIB_LOG_AT(LOG_ERR, "pUser->szName[%s] is BAD.", t.name.c_str());
            SLIB_ERR(ERR_USER_MALFORMED);
            return -1;
        }
        const int taken = user_exists(db_, key);
        // On -1 the lookup's own error code is kept; only a name already taken sets
        // ERR_USER_EXISTS.
        if (taken != 0) {
            if (taken > 0) {
                SLIB_LOG_AT(LOG_ERR, "pUser->szName[%s] is EXIST.", t.name.c_str());
                SLIB_ERR(ERR_USER_EXISTS);
            }
            return -1;
        }
        // The uid is settled before storing, so the record goes in with its final uid.
        if (assign_uid(t) != 0 || store(db_, nullptr, t) != 0) {
            SLIB_LOG_AT(LOG_ERR, "UserSetNew() failed. kivoerr=0x%04X", SLIBErrorGet());
            return -1;
        }
        set_.push_back({std::move(t), {}});
        return 0;
    }

private:
    // A free uid (then recorded as the last handed out); a uid given must be nobody else's.
    int assign_uid(UserTexts &t)
    {
        if (t.uid >= 0) {
            std::string holder;
            if (get_text(db_->pPWDUID, uid_key(t.uid), holder) == 0) {
                SLIB_ERR(ERR_USER_EXISTS);
                return -1;
            }
            // A free given uid passes only when the lookup failed as not-found; any other error is
            // -1.
            return SLIBErrorGet() == ERR_NOT_FOUND ? 0 : -1;
        }
        t.uid = KIVOUserGetFreeUid(db_);
        if (t.uid < 0)
            return -1;
        return set_current_uid(db_->pPWDUID, t.uid);
    }

    KIVOUSERDB *db_;
    std::set<std::string> old_keys_;
    std::vector<SetUser> set_;
};

struct HashFree {
    void operator()(SLIBSTRHASH *hash) const { SLIBSzHashFree(hash); }
};

// Share lists and group members follow the renamed users.
int rename_in_lists(const std::vector<SetUser> &set)
{
    // The map goes from each old name's upper-cased key to the new name.
    std::unique_ptr<SLIBSTRHASH, HashFree> renames(SLIBSzHashAlloc(1024));
    if (!renames)
        return -1;
    bool any = false;
    for (const SetUser &one : set) {
        // New users and unchanged names are skipped; the comparison is exact, so a case-only
        // rename is carried into the lists.
        if (one.old_name.empty() || one.old_name == one.user.name)
            continue;
        std::string key;
        // SLIBSzHashSetValue takes the hash's address, so the pointer is lent out and taken back
        // whatever its value after the call.
        SLIBSTRHASH *raw = renames.release();
        const bool ok = upper_name(one.old_name.c_str(), key) &&
                        SLIBSzHashSetValue(&raw, key.c_str(), one.user.name.c_str()) >= 0;
        renames.reset(raw);
        if (!ok)
            return -1;
        any = true;
    }
    if (!any)
        return 0;
    // Both updates run even when the first fails; either failure makes the result -1.
    const int smb = KIVOUserModifySmbConf(renames.get());
    const int group = KIVOUserModifyGroup(renames.get());
    return smb != 0 || group != 0 ? -1 : 0;
}

bool renames_any(const char **old_names, int count)
{
    for (int i = 0; i < count; ++i) {
        if (old_names[i] != nullptr)
            return true;
    }
    return false;
}

// The group and share caches check their lists against the users when they are built: built
// after a rename, they would drop the old name instead of renaming it.
void build_list_caches()
{
    KIVOGroupDBClose(KIVOGroupDBOpen());
    KIVOShareDBClose(KIVOShareDBOpen());
}

int set_all(const char **old_names, KIVOUSER **users, int count)
{
    Lock lock;
    if (lock.take(SLIB_LOCK_PW | SLIB_LOCK_GR | SLIB_LOCK_SMB | SLIB_LOCK_WRITE) != 0)
        return -1;
    // Only a batch that updates existing users builds the caches; a batch of new users skips the
    // two opens.
    if (renames_any(old_names, count))
        build_list_caches();
    Db db(KIVOUserDBOpen());
    if (!db) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    Batch batch(db.get());
    for (int i = 0; i < count; ++i) {
        // Each entry takes its own path: a non-null old name updates that user, and a null one
        // creates a new user.
        const UserTexts t = texts_of(*users[i]);
        if ((old_names[i] != nullptr ? batch.update(old_names[i], t) : batch.create(t)) != 0) {
            // all or nothing: the text files stay as they were, the stores follow them again
            forget_changes(db.get());
            return -1;
        }
    }
    signal_scheduler();
    if (KIVOUserDBDump(db.get()) != 0) {
        forget_changes(db.get());
        return -1;
    }
    db.reset();
    // After the dump, failures no longer undo the batch: each later step still runs and only makes
    // the result -1.
    int result = rename_in_lists(batch.set());
    if (update_user_services(batch.set()) != 0)
        result = -1;
    if (lock.release() != 0)
        result = -1;
    // The signal is sent whatever the result of the steps before it.
    KIVOScemdSignal(kUsersChangedSignal);
    return result;
}

} // namespace

extern "C" int KIVOUserSetMany(const char **old_names, KIVOUSER **users, int count)
{
    if (old_names == nullptr || users == nullptr || count < 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // Every entry is checked before anything changes, so one null user rejects the whole batch; a
    // null old name is allowed and means a new user.
    for (int i = 0; i < count; ++i) {
        if (users[i] == nullptr || users[i]->szName == nullptr) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
    }
    // An empty batch returns 0 without taking any lock.
    if (count == 0)
        return 0;
    return SLIB_NO_THROW(-1, [&] { return set_all(old_names, users, count); });
}
