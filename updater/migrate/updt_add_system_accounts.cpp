#include <grp.h>
#include <pwd.h>

#include <sdk/conf.h>

#include "run/run.h"

namespace {

constexpr const char *kGroupFile = "/etc/group";
constexpr const char *kPasswdFile = "/etc/passwd";
constexpr const char *kShadowFile = "/etc/shadow";

// The line goes in as the file's first line. 1 or -1.
int AddLine(const char *path, const char *line)
{
    if (SLIBFileAddLine(path, nullptr, line, 0) > 0) {
        return 1;
    }
    UPDT_LOG_AT(LOG_ERR, "Failed to SLIBFileAddLine in to %s.", path);
    return -1;
}

// 1 when added, 0 when the name is known, -1 on failure.
int AddAccount(const UpdtSystemAccount &account)
{
    if (account.group != nullptr) {
        return getgrnam(account.name) != nullptr ? 0 : AddLine(kGroupFile, account.group);
    }
    if (getpwnam(account.name) != nullptr) {
        return 0;
    }
    return AddLine(kPasswdFile, account.passwd) > 0 ? AddLine(kShadowFile, account.shadow) : -1;
}

}  // namespace

int UPDTAddSystemAccounts(std::span<const UpdtSystemAccount> accounts)
{
    UpdtAccountFilesEdit edit;
    if (!edit.locked()) {
        return -1;
    }
    for (const UpdtSystemAccount &account : accounts) {
        // A user that failed may have its passwd line already.
        const int added = AddAccount(account);
        if (added != 0) {
            edit.changed();
        }
        if (added < 0) {
            return -1;
        }
    }
    return 0;
}
