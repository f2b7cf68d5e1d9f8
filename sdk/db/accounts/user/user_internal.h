// Pieces the user database's functions share: the store keys, the text of stored lines, the
// lock held around a call, the cursor over a store and the building of a record.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sdk/internal/toolkit.h>
#include <sdk/user.h>

#include "accounts_internal.h"

namespace slib::accounts::user {

using slib::accounts::split_fields;

// Bookkeeping record of the uid store: the last uid handed out (12 bytes, no NUL).
inline constexpr std::string_view kCurrentUidKey = "#CURRENT_UID";
// The marker of that uid in /etc/kivouser.conf.
inline constexpr const char *kUidIndexName = "_@UID__INDEX@_";
inline constexpr int kDefaultGid = 100;

// The four text files in the order their new versions are put in place, with the fixed names
// of those versions and the mode of a file made anew (the hashes root's alone).
struct TextFile {
    const char *path;
    const char *temp;
    mode_t mode;
};
enum { kSmbFile, kShadowFile, kPasswdFile, kConfFile, kTextFileCount };
SLIB_HIDDEN const TextFile &text_file(int index);

// The five stores in the handle's order.
enum StoreIndex { kName, kUid, kSmb, kMisc, kShadow, kStoreCount };
struct StoreSpec {
    const char *suffix;
    bool duplicates;
    bool secret;
};
SLIB_HIDDEN const StoreSpec &store_spec(int index);
SLIB_HIDDEN KIVOBDB *&store_at(KIVOUSERDB &db, int index);
SLIB_HIDDEN std::string store_path(const char *base, int index);

struct DbCloser {
    void operator()(KIVOUSERDB *db) const { KIVOUserDBClose(db); }
};
using Db = std::unique_ptr<KIVOUSERDB, DbCloser>;

// The upper-case key of a name (at most KIVO_USER_KEY_MAX bytes); false with the failure logged
// and the code set.
SLIB_HIDDEN bool upper_name(const char *name, std::string &key);
// "%06d" of a uid.
SLIB_HIDDEN std::string uid_key(int uid);

// Records whose key and value are texts stored with their NUL. get: 0, or -1 (0x2000 absent).
SLIB_HIDDEN int get_text(KIVOBDB *store, std::string_view key, std::string &value);
SLIB_HIDDEN int put_text(KIVOBDB *store, std::string_view key, std::string_view value);
SLIB_HIDDEN int get_current_uid(KIVOBDB *uid_store, int &uid);
// Removes the uid store's entry of the user of key under the uid key id; other users of the same
// uid keep theirs. 0, or -1.
SLIB_HIDDEN int drop_uid(KIVOUSERDB &db, const std::string &id, const std::string &key);
SLIB_HIDDEN int set_current_uid(KIVOBDB *uid_store, int uid);

// A decimal int; an empty field gives empty_value. False on anything else.
SLIB_HIDDEN bool parse_int(std::string_view field, int empty_value, int &out);
// Whether a text may go into a field of the colon-separated files.
SLIB_HIDDEN bool field_is_safe(std::string_view text);

// Walks a store; next: 1 with a record (texts without their trailing NUL), 0 at the end, -1.
class SLIB_HIDDEN Cursor {
public:
    Cursor(KIVOBDB *store, int type, bool skip_special);
    ~Cursor();
    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;
    int next(std::string_view &key, std::string_view &value);

private:
    KIVOBDB *store_;
    bool skip_;
    bool started_ = false;
    int type_;
    void *key_ = nullptr;
    int key_size_ = 0;
    void *value_ = nullptr;
    int value_size_ = 0;
};

// Holds lock bits taken with a request for up to 5 seconds; released at the end of the scope.
class SLIB_HIDDEN Lock {
public:
    Lock() = default;
    ~Lock() { release(); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    int take(int request);
    // 0, or -1 with 0x0500.
    int release();

private:
    int bits_ = 0;
};

// The texts of a record; alloc builds the heap block.
struct UserTexts {
    std::string name, password, description, home, shell, mail;
    int uid = -1, gid = -1, expire = -1, no_change = 0, privilege = 0;
    int alloc(KIVOUSER **user) const;
};

// The record of the name store's line (and, for a local user, its shadow and misc lines).
SLIB_HIDDEN int read_user(KIVOUSERDB *db, const std::string &key, UserTexts &user);
// The handle of the public look-ups. Opening five stores costs more than a look-up, so the
// handle stays open between calls and is used again while its store files are the ones it
// read; releasing it hands it back.
struct ReaderRelease {
    void operator()(KIVOUSERDB *db) const noexcept;
};
using ReadDb = std::unique_ptr<KIVOUSERDB, ReaderRelease>;
// The database, checked and rebuilt as needed, under lock_pw shared: for the public look-ups.
SLIB_HIDDEN ReadDb open_for_reading(Lock &lock);
// Makes the event logs name users through this database. Installed at start-up; every opening
// of the database calls it too, so that every program using the database links it.
SLIB_HIDDEN void install_event_lookup() noexcept;
// The modification time of a text file; 0 for a file other than /etc/passwd that is not there.
SLIB_HIDDEN int text_file_time(const char *path, int &time);
// The modification times of the four text files into the sync-time records of their stores.
SLIB_HIDDEN int store_sync_times(KIVOUSERDB &db);
// 1 when a text file changed since its store was built, 0 when not, -1 on a failed stat.
SLIB_HIDDEN int text_files_changed(KIVOUSERDB &db);
// One listed user of the name store.
struct ListedUser {
    std::string_view name;
    int uid;
    int gid;
    int type;
};
// Walks the name store in key order and calls visit for every listed user of the types in
// mask (KIVO_USER_ENUM_LOCAL, KIVO_USER_ENUM_DOMAIN) until it returns false. 0, or -1 (0x9800
// when the walk failed).
SLIB_HIDDEN int walk_users(KIVOUSERDB *db, int mask, const std::function<bool(const ListedUser &)> &visit);
// Pushes every domain user that the shares' lists name, directly or through a group, once.
// The number pushed, or -1.
SLIB_HIDDEN int push_share_domain_users(SLIBSTRLIST **out);
// Makes the next open rebuild the stores from the text files: for a change that failed halfway.
SLIB_HIDDEN void forget_changes(KIVOUSERDB *db);
// One user set by KIVOUserSetMany: its record as stored, and its old name when it was changed.
struct SetUser {
    UserTexts user;
    std::string old_name; // empty for a new user
    bool new_password = false; // user.password is a clear password just set
};
// Tells the download scheduler that users changed (when the appliance offers downloads).
SLIB_HIDDEN void signal_scheduler();
// The user's folder under the homes root (when homes are enabled): made for a new user, moved
// along with a rename. 0 or -1.
SLIB_HIDDEN int update_home_folder(const SetUser &set);
// The services that know a user by name brought in line with the users set; 0 or -1.
SLIB_HIDDEN int update_user_services(const std::vector<SetUser> &set);
// The rsync server account of an administrator account ("root" for admin, "rsync") follows
// its user's password and name. 0 or -1.
SLIB_HIDDEN int update_rsync_account(const SetUser &set);
// Whether uid is a listed local user (no system account; the guest only when supported).
SLIB_HIDDEN bool uid_is_listed(int uid);

} // namespace slib::accounts::user
