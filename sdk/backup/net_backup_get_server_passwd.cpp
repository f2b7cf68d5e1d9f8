/*
 * Copies an rsync account's secret from the daemon's secrets file into a caller's buffer. The name
 * is checked first, then the account's "name:" line is read, and whatever follows the colon is
 * returned as a terminated string.
 */
#include <cstring>
#include <string>

#include <sdk/conf.h>

#include "backup_internal.h"

namespace {

constexpr const char *kName = "KIVONetBackupGetServerPasswd";
constexpr int kLineSize = 3090;

int get_server_passwd(const char *name, char *out, int size)
{
    // "admin" is kept under root, so rsync_account turns it into the key "root:".
    const std::string key = slib::backup::rsync_account(name) + ":";
    char line[kLineSize] = {};
    // The account's line begins with its name: a line that merely contains it is another's.
    if (SLIBFileGetLine(KIVO_RSYNCD_SECRETS_PATH, key.c_str(), line, sizeof(line), SLIB_LINE_PREFIX) <= 0) {
        SLIBLog(LOG_ERR, "%s(%d):can not get rsync server password! ", kName, __LINE__);
        return -1;
    }
    const std::string_view secret = std::string_view(line).substr(key.size());
    // A line holding only "name:" has no secret and is reported as malformed.
    if (secret.empty()) {
        SLIB_LOG_AS(kName, LOG_ERR, "%s format error! ", KIVO_RSYNCD_SECRETS_PATH);
        SLIB_ERR(ERR_MALFORMED);
        return -1;
    }
    // The terminator needs a byte too, so an 8-character secret needs size of at least 9.
    if (secret.size() >= static_cast<size_t>(size)) {
        SLIB_ERR(ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    std::memcpy(out, secret.data(), secret.size());
    out[secret.size()] = '\0';
    return 0;
}

} // namespace

extern "C" int KIVONetBackupGetServerPasswd(const char *name, char *out, int size)
{
    if (!slib::backup::rsync_name_valid(name) || out == nullptr || size < 1) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] { return get_server_passwd(name, out, size); });
}
