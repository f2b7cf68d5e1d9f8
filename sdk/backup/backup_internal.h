// Pieces shared by the backup set functions (the fields of each kind of set, one heap block per
// record, the writing of a set's section) and by the rsync account functions.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <sdk/backup.h>
#include <sdk/internal/toolkit.h>
#include <sdk/strhash.h>
#include <sdk/strlist.h>

namespace slib::backup {

struct HashFree {
    void operator()(SLIBSTRHASH *hash) const { SLIBSzHashFree(hash); }
};
struct ListFree {
    void operator()(SLIBSTRLIST *list) const { SLIBSzListFree(list); }
};
using Hash = std::unique_ptr<SLIBSTRHASH, HashFree>;
using List = std::unique_ptr<SLIBSTRLIST, ListFree>;

// Runs a function that may move the owned block as it grows it (SLIBSzHashSetValue,
// SLIBSzListPush and the like), and keeps owning the block it ends with.
template <class Owner, class Call> int with_block(Owner &owner, Call &&call)
{
    auto *raw = owner.release();
    const int result = call(&raw);
    owner.reset(raw);
    return result;
}

// Set names are read into a buffer of this size.
inline constexpr size_t kSetNameSize = 195;
inline constexpr size_t kHashSize = 1024;

template <class Record> struct IntField {
    const char *key;
    int Record::*member;
    int fallback;
};
template <class Record> struct TextField {
    const char *key;
    char *Record::*member;
};

inline constexpr IntField<KIVONETBKPCONF> kNetInts[] = {
    {"last_bkp_status", &KIVONETBKPCONF::last_bkp_status, -1}, {"ssh", &KIVONETBKPCONF::ssh, 0},
    {"blockbkp", &KIVONETBKPCONF::blockbkp, 0},                {"incrbkp", &KIVONETBKPCONF::incrbkp, 0},
    {"server_type", &KIVONETBKPCONF::server_type, 1},
};
inline constexpr TextField<KIVONETBKPCONF> kNetTexts[] = {
    {"bkp_server", &KIVONETBKPCONF::bkp_server},       {"bkp_ip", &KIVONETBKPCONF::bkp_ip},
    {"bkp_auth_user", &KIVONETBKPCONF::bkp_auth_user}, {"server_pass", &KIVONETBKPCONF::server_pass},
    {"last_bkp_time", &KIVONETBKPCONF::last_bkp_time}, {"bkp_module", &KIVONETBKPCONF::bkp_module},
    {"server_pass2", &KIVONETBKPCONF::server_pass2},   {"bkp_shares", &KIVONETBKPCONF::bkp_shares},
    {"bkp_apps", &KIVONETBKPCONF::bkp_apps},
};
inline constexpr IntField<KIVOLOCALBKPCONF> kLocalInts[] = {
    {"incrbkp", &KIVOLOCALBKPCONF::incrbkp, 0},
};
inline constexpr TextField<KIVOLOCALBKPCONF> kLocalTexts[] = {
    {"dest_id", &KIVOLOCALBKPCONF::dest_id},           {"dest_share", &KIVOLOCALBKPCONF::dest_share},
    {"bkp_shares", &KIVOLOCALBKPCONF::bkp_shares},     {"bkp_apps", &KIVOLOCALBKPCONF::bkp_apps},
    {"last_bkp_time", &KIVOLOCALBKPCONF::last_bkp_time}, {"last_bkp_result", &KIVOLOCALBKPCONF::last_bkp_result},
};
inline constexpr const char *kDestTypeKey = "dest_type";

// An integer as the sets store it: a decimal number, 0 for a text that is none.
SLIB_HIDDEN int stored_int(const char *text) noexcept;
// The destination type of its text; -1 for NULL or a text that names none.
SLIB_HIDDEN int dest_type_of(const char *text) noexcept;
// The text of a destination type; "" for a number that names none.
SLIB_HIDDEN const char *dest_type_text(int type) noexcept;

// The file of the sets of a kind: where, how a new one is made, and the names its messages use.
struct SetFile {
    const char *path;
    mode_t create_mode;
    const char *alloc_name;  // the record builder, as the reader's messages name it
    const char *set_one_name;
};
SLIB_HIDDEN extern const SetFile kNetFile;
SLIB_HIDDEN extern const SetFile kLocalFile;

// Writes one set into its file: entries are the set's fields, old_name (may be NULL) the set it
// replaces. The hash is taken over. 0 or -1.
SLIB_HIDDEN int write_set_section(const SetFile &file, const char *old_name, const char *name,
                                  const std::function<int(SLIBSTRHASH **)> &put_fields);

// The name of a section header line; nullopt when it is longer than a set name can be, because a
// set read under a cut name could not be found again by it and would be written as a second set.
SLIB_HIDDEN std::optional<std::string_view> set_name_of(std::string_view header) noexcept;

// --- rsync server accounts ---

// An account name that can stand in "auth users" and begin a secrets line: not empty, no
// separator of either file (":", ",", blanks, line ends), not a comment or a group, and short
// enough for its secrets key ("name:" in 16 bytes).
SLIB_HIDDEN bool rsync_name_valid(const char *name) noexcept;
// A secret that keeps to one secrets line.
SLIB_HIDDEN bool rsync_secret_valid(const char *secret) noexcept;
// The account name of a user: "admin" is "root".
SLIB_HIDDEN std::string rsync_account(const char *name);

// Rewrites /etc/rsyncd.secrets without the lines of old_name and new_name, with line (when not
// NULL) where the first of them stood or at the end; a missing file is created. The file is
// always left mode 0640, owner 0, group 25. 0 or -1.
SLIB_HIDDEN int rewrite_secrets(std::string_view old_name, std::string_view new_name, const char *line);

// The "auth users" list of /etc/rsyncd.conf brought in line with one account operation. 0 or -1.
SLIB_HIDDEN int NetBackupSetAuthUser(const char *old_name, const char *new_name, int operation);
// The secrets line of an added or changed account. 0 or -1.
SLIB_HIDDEN int NetBackupSetRsyncdSecrets(const char *old_name, const char *new_name, const char *secret);

// --- Base64 ---
SLIB_HIDDEN extern const char kBase64Digits[65];

} // namespace slib::backup
