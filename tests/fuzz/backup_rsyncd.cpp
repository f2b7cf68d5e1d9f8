// The rsync server's files /etc/rsyncd.conf ("auth users") and /etc/rsyncd.secrets, as any texts
// at their paths, and one account operation on them (as the account change makes it, without
// stopping and starting the daemon).
// Input: the operation, the old and new names and the secret each ended by a NUL, rsyncd.conf
// ended by a NUL, then rsyncd.secrets.
// Properties: an account added or changed is listed in "auth users" and its secret reads back;
// a renamed account's old secret is gone; a deleted account has no secret and is listed only
// alone (an empty list would let anyone in).
#include <stdint.h>

#include <string>
#include <vector>

#include <sdk/backup.h>
#include <sdk/conf.h>
#include <sdk/internal/unicode_text.h>

#include "../../sdk/backup/backup_internal.h"
#include "fuzz_appliance.h"
#include "fuzz_support.h"

namespace {

using namespace slib::backup;

// The names of the first "auth users" line.
std::vector<std::string> auth_users()
{
    char line[256] = {};
    std::vector<std::string> names;
    if (SLIBFileGetLine(KIVO_RSYNCD_CONF_PATH, "auth users =", line, sizeof line, 0) <= 0)
        return names;
    std::string_view rest(line);
    rest.remove_prefix(std::min(rest.find('=') + 1, rest.size()));
    while (!rest.empty()) {
        const size_t start = rest.find_first_not_of(", \t\r\n");
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        const size_t end = std::min(rest.find_first_of(", \t\r\n"), rest.size());
        names.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    return names;
}

// Names compare as the account list compares them: upper-cased and collated, so names that
// differ only by characters the collation ignores (control characters) are one name; a name that
// is not UTF-8 compares by its bytes.
int listed(const std::vector<std::string> &names, const std::string &name)
{
    const slib::unicode::CaselessKey key = slib::unicode::caseless_key(name.c_str());
    int times = 0;
    for (const std::string &each : names)
        times += slib::unicode::compare_keys(slib::unicode::caseless_key(each.c_str()), key) == 0;
    return times;
}

bool secret_of(const std::string &name, std::string &secret)
{
    char out[1024] = {};
    if (KIVONetBackupGetServerPasswd(name.c_str(), out, sizeof out) != 0)
        return false;
    secret = out;
    return true;
}

void add_or_change(const std::string &old_name, const std::string &new_name, const std::string &secret, int op)
{
    const char *old_arg = op == KIVO_RSYNC_ACCOUNT_CHANGE ? old_name.c_str() : nullptr;
    if (NetBackupSetAuthUser(old_arg, new_name.c_str(), op) != 0)
        return;
    FUZZ_CHECK(listed(auth_users(), new_name) >= 1);
    if (NetBackupSetRsyncdSecrets(old_arg, new_name.c_str(), secret.c_str()) != 0)
        return;
    std::string read;
    FUZZ_CHECK(secret_of(new_name, read) && read == secret);
    if (old_arg != nullptr && old_name != new_name)
        FUZZ_CHECK(!secret_of(old_name, read));
}

void remove(const std::string &old_name)
{
    const std::vector<std::string> before = auth_users();
    if (NetBackupSetAuthUser(old_name.c_str(), nullptr, KIVO_RSYNC_ACCOUNT_DELETE) != 0)
        return;
    const std::vector<std::string> after = auth_users();
    // The account stays named only alone: an empty list would let anyone in.
    if (listed(after, old_name) > 0)
        FUZZ_CHECK(after.size() == 1);
    if (NetBackupDelSecret(old_name.c_str()) != 0)
        return;
    std::string read;
    FUZZ_CHECK(!secret_of(old_name, read));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    storalis::fuzz::Input in(data, size);
    const int op = KIVO_RSYNC_ACCOUNT_ADD + in.byte() % 3;
    const std::string old_name = rsync_account(in.text('\0').c_str());
    const std::string new_name = rsync_account(in.text('\0').c_str());
    const std::string secret = in.text('\0');
    storalis::fuzz::put_file(KIVO_RSYNCD_CONF_PATH, in.text('\0'));
    storalis::fuzz::put_file(KIVO_RSYNCD_SECRETS_PATH, in.rest(), 0600);

    if (op == KIVO_RSYNC_ACCOUNT_DELETE) {
        if (rsync_name_valid(old_name.c_str()))
            remove(old_name);
        return 0;
    }
    if (rsync_name_valid(new_name.c_str()) && rsync_secret_valid(secret.c_str()) &&
        (op == KIVO_RSYNC_ACCOUNT_ADD || rsync_name_valid(old_name.c_str())))
        add_or_change(old_name, new_name, secret, op);
    return 0;
}
