#include <pwd.h>
#include <sys/random.h>
#include <shadow.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <sdk/eventlog.h>
#include <sdk/internal/toolkit.h>
#include <sdk/strutil.h>
#include <sdk/user.h>

#include "run/run.h"

namespace {

constexpr int kNameSize = 64;
constexpr int kLastSuffix = 127;  // ftp128 is never taken
constexpr int kUsersGid = 100;
constexpr size_t kRandomBytes = 24;
constexpr int kSystemEvents = 2;
constexpr int kSeverityInfo = 1;
constexpr unsigned int kEventUserRenamed = 0x11800e02;

using UserRecord = slib::Malloced<KIVOUSER>;

// What the copy takes over from the account it copies.
struct OldAccount {
    std::string description;
    int expire = -1;
    std::string hash;
};

// Read through the C library: the user database would also want the account's line of
// /etc/kivouser.conf, which releases before it lack.
bool ReadOld(const char *name, OldAccount &old)
{
    const struct passwd *entry = getpwnam(name);
    const struct spwd *shadow = getspnam(name);
    if (entry == nullptr || shadow == nullptr || shadow->sp_pwdp == nullptr) {
        return false;
    }
    const char *gecos = entry->pw_gecos != nullptr ? entry->pw_gecos : "";
    std::string decoded(strlen(gecos) + 1, '\0');
    const int length = SLIBStrDecodeColon(gecos, decoded.data(), static_cast<int>(decoded.size()));
    if (length < 0) {
        return false;
    }
    decoded.resize(static_cast<size_t>(length));
    old.description = decoded;
    old.expire = shadow->sp_expire < 0 ? -1 : static_cast<int>(shadow->sp_expire);
    old.hash = shadow->sp_pwdp;
    return true;
}

// A password nobody knows: the copy is never open, not even when its own password cannot be set.
bool RandomPassword(std::string &password)
{
    unsigned char bytes[kRandomBytes];
    if (getrandom(bytes, sizeof(bytes), 0) != static_cast<ssize_t>(sizeof(bytes))) {
        return false;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    password.clear();
    for (const unsigned char byte : bytes) {
        password += kHex[byte >> 4];
        password += kHex[byte & 0xF];
    }
    return true;
}

// A new local user of that name with the old account's description and expiry; its uid is
// handed out by the database.
int CreateCopy(const OldAccount &old, const std::string &name)
{
    std::string password;
    if (!RandomPassword(password)) {
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    char empty[] = "";
    KIVOUSER from {};
    from.szName = const_cast<char *>(name.c_str());
    from.szPassword = password.data();
    from.uid = -1;
    from.gid = kUsersGid;
    std::string description = old.description;
    from.szDescription = description.data();
    from.szHome = empty;
    from.szShell = empty;
    from.expire = old.expire;
    from.szMail = empty;
    KIVOUSER *copy = nullptr;
    if (KIVOUserAlloc(&copy, &from) != 0) {
        return -1;
    }
    const UserRecord owned(copy);
    return KIVOUserSet(nullptr, copy);
}

// Copies the account to the first name+N that no user has: names the C library knows are
// skipped, and so are those the database holds in another case. The new name, or "".
std::string CopyToFreeName(const char *name, const OldAccount &old)
{
    for (int i = 1; i <= kLastSuffix; ++i) {
        char candidate[kNameSize];
        if (snprintf(candidate, sizeof(candidate), "%s%d", name, i) >= kNameSize) {
            return "";
        }
        if (getpwnam(candidate) != nullptr) {
            continue;
        }
        if (CreateCopy(old, candidate) == 0) {
            return candidate;
        }
        if (SLIBErrorGet() != ERR_USER_EXISTS) {
            SLIBLog(LOG_ERR, "%s (%d) Failed to KIVOUserSet() user [%s].", UPDT_SOURCE, __LINE__, candidate);
            return "";
        }
    }
    return "";
}

int Rename(const char *name)
{
    const struct passwd *entry = getpwnam(name);
    if (entry == nullptr || entry->pw_uid <= static_cast<uid_t>(KIVO_UID_ADMIN)) {
        return 0;
    }
    if (UPDTEnsureUserConf() != 0) {
        return -1;
    }
    OldAccount old;
    if (!ReadOld(name, old)) {
        SLIBLog(LOG_ERR, "%s (%d) Failed to KIVOUserGet() user [%s].", UPDT_SOURCE, __LINE__, name);
        return -1;
    }
    char lm[KIVO_SMB_HASH_TEXT_SIZE] = "";
    char nt[KIVO_SMB_HASH_TEXT_SIZE] = "";
    if (KIVOUserGetSmbPasswd(name, lm, sizeof(lm), nt, sizeof(nt)) != 0) {
        SLIBLog(LOG_ERR, "%s (%d) Failed to KIVOUserGetSmbPasswd() user [%s].", UPDT_SOURCE, __LINE__, name);
        return -1;
    }
    // Only a copy made here gets the password: setting it by a name could reach another
    // user's account.
    std::string newName = CopyToFreeName(name, old);
    if (newName.empty()) {
        return -1;
    }
    KIVOLogSet(kSystemEvents, kSeverityInfo, kEventUserRenamed, name, newName.c_str(), "", "");
    KIVOUSER target {};
    target.szName = newName.data();
    KIVOUSER *users[] = {&target};
    const char *hashes[] = {old.hash.c_str()};
    const char *lms[] = {lm};
    const char *nts[] = {nt};
    if (KIVOUserSetPasswd(users, hashes, lms, nts, 1) != 0) {
        SLIBLog(LOG_ERR, "%s (%d) Failed to KIVOUserSetPasswd() user [%s].", UPDT_SOURCE, __LINE__, newName.c_str());
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int RenameReservedUser(const char *name)
{
    if (name == nullptr) {
        return -1;
    }
    return SLIB_NO_THROW(-1, [name] { return Rename(name); });
}
