#include <pwd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <sdk/internal/rewrite.h>
#include <sdk/internal/toolkit.h>
#include <sdk/user.h>

#include "run/run.h"

namespace {

constexpr size_t kEntrySize = 4096;

// uid 1025, the guest, has no home of its own.
bool HasHome(uid_t uid)
{
    return uid == KIVO_UID_ADMIN || uid > KIVO_UID_GUEST;
}

// Copies every entry of in to out with its home in place; false when an entry cannot be read
// or written (the file is then left as it was).
bool CopyEntries(FILE *in, FILE *out)
{
    std::string buffer(kEntrySize, '\0');
    struct passwd entry {};
    struct passwd *read = nullptr;
    int err = 0;
    while ((err = fgetpwent_r(in, &entry, buffer.data(), buffer.size(), &read)) == 0 && read != nullptr) {
        // Domain accounts (DOMAIN\name) are not the file's to keep.
        if (entry.pw_name == nullptr || entry.pw_name[0] == '\0' || strchr(entry.pw_name, '\\') != nullptr) {
            continue;
        }
        std::string home;
        if (HasHome(entry.pw_uid)) {
            home = std::string(KIVO_USER_HOME_ROOT) + "/" + entry.pw_name;
            entry.pw_dir = home.data();
        }
        if (putpwent(&entry, out) != 0) {
            return false;
        }
    }
    // A line too long for the entry buffer is an error, not the end of the file.
    return err == ENOENT;
}

int Rewrite()
{
    slib::Rewrite passwd;
    if (passwd.open(KIVO_PASSWD_PATH) != 0) {
        const int err = passwd.open_errno() != 0 ? passwd.open_errno() : errno;
        UPDT_LOG_AT(LOG_ERR, "mkstemp passwd tmpfile failed. errno:%d, message:%m", err);
        return -1;
    }
    if (!CopyEntries(passwd.in(), passwd.out())) {
        const int err = errno;
        UPDT_LOG_AT(LOG_ERR, "copy passwd entries failed. errno:%d, message:%m", err);
        return -1;
    }
    if (fflush(passwd.out()) != 0) {
        const int err = errno;
        UPDT_LOG_AT(LOG_ERR, "fflush failed. errno:%d, message:%m", err);
        return -1;
    }
    // Synced, with the old file's owner and mode, before it replaces the old file.
    if (passwd.sync() != 0) {
        const int err = errno;
        UPDT_LOG_AT(LOG_ERR, "fsync failed. errno:%d, message:%m", err);
        return -1;
    }
    if (passwd.install() != 0) {
        const int err = errno;
        UPDT_LOG_AT(LOG_ERR, "rename passwd failed. errno:%d, message:%m", err);
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int RewriteUserHome(void)
{
    UpdtAccountFilesEdit edit;
    if (!edit.locked()) {
        return -1;
    }
    edit.changed();
    return SLIB_NO_THROW(-1, Rewrite);
}
