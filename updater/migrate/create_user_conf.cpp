/*
 * Rebuilds the user configuration file KIVO_USER_CONF_PATH while holding the account-files lock.
 * Begin opens a new file, with the old file's owner and group and mode 0644, and copies over the
 * old comment lines. WriteUsers then appends one "name:privilege:mail" line for each local user
 * whose uid is above KIVO_UID_GUEST. commit replaces the old file. The caches are marked for
 * rebuild only after both steps succeed.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <sdk/conf.h>
#include <sdk/internal/rewrite.h>
#include <sdk/internal/toolkit.h>
#include <sdk/user.h>

#include "run/run.h"

namespace {

constexpr const char *kMailFile = "/etc/mail";
// Room for "yes" and its terminator.
constexpr int kDownloadSize = 4;
constexpr int kMailSize = 1024;
constexpr int kPrivilegeDownload = 11;
constexpr int kPrivilegeDefault = 3;
constexpr mode_t kUserConfMode = 0644;

struct UserInfoListFree {
    void operator()(KIVOLOCALUSERINFO *list) const { KIVOLocalUserInfoFree(list); }
};
using UserInfoList = std::unique_ptr<KIVOLOCALUSERINFO, UserInfoListFree>;

// The same privilege for every user: downloads are on or off for all.
int Privilege()
{
    char value[kDownloadSize] = "";
    if (SLIBFileGetKeyValue(SLIB_KIVOINFO_PATH, "download_enabled", value, sizeof(value), 0) < 0) {
        UPDT_LOG_AT(LOG_ERR, "SLIBFileGetKeyValue failed. kivoerr=[0x%04X]", SLIBErrorGet());
        return kPrivilegeDefault;
    }
    // A failed read also gives the default privilege 3; only "yes" gives 11.
    return strcmp(value, "yes") == 0 ? kPrivilegeDownload : kPrivilegeDefault;
}

// The user's mail address, or "" when there is none.
std::string Mail(const char *user)
{
    char mail[kMailSize] = "";
    const int found = SLIBFileGetKeyValue(kMailFile, user, mail, sizeof(mail), 0);
    if (found < 0) {
        UPDT_LOG_AT(LOG_ERR, "SLIBFileGetKeyValue failed. kivoerr=[0x%04X]", SLIBErrorGet());
    }
    // A result of 0 means the user has no key in /etc/mail; that case and a logged failure both
    // give "", so the line ends in "name:3:" when downloads are off.
    return found > 0 ? mail : "";
}

// Starts the new file with the comment lines of the old one: the user database keeps its
// last handed-out uid there. The new file is root's, or the old file's owner's.
bool Begin(slib::Rewrite &conf)
{
    slib::File old;
    struct stat st {};
    uid_t uid = geteuid();
    gid_t gid = getegid();
    const bool exists = slib::open_regular(KIVO_USER_CONF_PATH, old, st) == 0;
    // A missing old file is not an error; the new file is then owned by the effective user and
    // group.
    if (!exists && errno != ENOENT) {
        const int err = errno;
        UPDT_LOG_AT(LOG_ERR, "get user uid failed. errno=%d", err);
        return false;
    }
    if (exists) {
        uid = st.st_uid;
        gid = st.st_gid;
    }
    if (conf.open_new(KIVO_USER_CONF_PATH, uid, gid, kUserConfMode) != 0) {
        const int err = errno;
        UPDT_LOG_AT(LOG_ERR, "get user uid failed. errno=%d", err);
        return false;
    }
    if (!exists) {
        return true;
    }
    slib::LineReader reader(old.get());
    std::string_view line;
    while (reader.next(line)) {
        if (!line.starts_with("#")) {
            continue;
        }
        // A last comment line without a newline gets one, so the user lines that follow start on
        // their own line.
        if (conf.write(line) != 0 || (!line.ends_with('\n') && conf.write("\n") != 0)) {
            return false;
        }
    }
    return !reader.failed();
}

bool WriteUsers(slib::Rewrite &conf)
{
    const int privilege = Privilege();
    KIVOLOCALUSERINFO *head = nullptr;
    if (KIVOLocalUserInfoEnum(&head) < 0) {
        UPDT_LOG_AT(LOG_ERR, "KIVOLocalUserInfoEnum failed. kivoerr=[0x%04X]", SLIBErrorGet());
        return false;
    }
    const UserInfoList users(head);
    for (const KIVOLOCALUSERINFO *user = users.get(); user != nullptr; user = user->pNext) {
        if (user->uid <= KIVO_UID_GUEST || user->szName == nullptr) {
            continue;
        }
        // For user1 with downloads on and no mail, the line is "user1:11:" plus a newline.
        const std::string line =
            std::string(user->szName) + ":" + std::to_string(privilege) + ":" + Mail(user->szName) + "\n";
        if (conf.write(line) != 0) {
            const int err = errno;
            UPDT_LOG_AT(LOG_ERR, "fprintf failed. errno:%d, message:%m", err);
            return false;
        }
    }
    return true;
}

// Written whole beside the old file and renamed over it: a failure leaves the old file.
int Create()
{
    UpdtAccountFilesEdit edit;
    if (!edit.locked()) {
        return -1;
    }
    slib::Rewrite conf;
    // UPDTEnsureUserConf runs first, so Begin normally finds a file whose owner it can copy.
    if (UPDTEnsureUserConf() != 0 || !Begin(conf) || !WriteUsers(conf)) {
        return -1;
    }
    // The caches are marked before commit, so they are rebuilt even when commit fails.
    edit.changed();
    return conf.commit();
}

}  // namespace

extern "C" int CreateUserConf(void)
{
    return SLIB_NO_THROW(-1, Create);
}
