#include <sdk/backup.h>
#include <sdk/error.h>
#include <sdk/pwhash.h>

#include "user_internal.h"

namespace slib::accounts::user {

namespace {

// Room for a secrets line's secret.
constexpr int kSecretSize = 3090;

bool is_rsync_account(const std::string &name)
{
    return !name.empty() && KIVONetBkpIsRsyncAccount(name.c_str()) == 1;
}

// What the rsync server checks (the password's crypt), a "|", and the scrambled password in
// Base64, from which the web interface can show the password again.
bool rsync_secret(const std::string &password, std::string &secret)
{
    char crypted[128] = "";
    std::string scrambled(password.size() + 1, '\0');
    if (KIVONetBkpCryptPass(password.c_str(), crypted, sizeof crypted) != 0 ||
        KIVOStrCrypt(password.c_str(), scrambled.data(), static_cast<int>(scrambled.size())) != 0)
        return false;
    const char *coded = SzBase64EncodeOneLine(scrambled.data(), static_cast<int>(password.size()));
    if (coded == nullptr)
        return false;
    secret = std::string(crypted) + "|" + coded;
    return true;
}

bool has_secret(const std::string &name, std::string &secret)
{
    char text[kSecretSize] = "";
    if (KIVONetBackupGetServerPasswd(name.c_str(), text, sizeof text) != 0)
        return false;
    secret = text;
    return true;
}

int set_account(const char *old_name, const std::string &name, const std::string &secret)
{
    const int operation = old_name != nullptr ? KIVO_RSYNC_ACCOUNT_CHANGE : KIVO_RSYNC_ACCOUNT_ADD;
    return KIVONetBackupSetServerPasswd(old_name, name.c_str(), secret.c_str(), operation);
}

int follow_user(const SetUser &set)
{
    const std::string &name = set.user.name;
    const bool was = is_rsync_account(set.old_name);
    const bool is = is_rsync_account(name);
    std::string secret;
    if (was && !is)
        return has_secret(set.old_name, secret)
                   ? KIVONetBackupSetServerPasswd(set.old_name.c_str(), nullptr, nullptr, KIVO_RSYNC_ACCOUNT_DELETE)
                   : 0;
    if (!is)
        return 0;
    const std::string &holder = was ? set.old_name : name;
    const bool listed = has_secret(holder, secret);
    // A user without a password gets no rsync login.
    if (set.new_password && set.user.password.empty())
        return listed ? KIVONetBackupSetServerPasswd(holder.c_str(), nullptr, nullptr, KIVO_RSYNC_ACCOUNT_DELETE) : 0;
    if (set.new_password) {
        if (!rsync_secret(set.user.password, secret))
            return -1;
        return set_account(listed ? holder.c_str() : nullptr, name, secret);
    }
    // The same password under a new name: the account keeps its secret.
    if (listed && holder != name)
        return set_account(holder.c_str(), name, secret);
    return 0;
}

} // namespace

int update_rsync_account(const SetUser &set)
{
    if (follow_user(set) == 0)
        return 0;
    SLIB_LOG_AT(LOG_ERR, "rsync account [%s] failed. kivoerr=0x%04X", set.user.name.c_str(), SLIBErrorGet());
    return -1;
}

} // namespace slib::accounts::user
