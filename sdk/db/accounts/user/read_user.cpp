/*
 * Reads one user's record from up to three text stores keyed by key. The passwd-style line gives
 * the name, ids, description, home and shell; the shadow line gives the password, expiry and
 * no-change flag; a third line gives privilege and mail. A domain user, whose name holds a
 * backslash, stops after the passwd line, and admin stops after the shadow line with admin
 * privilege. A missing line becomes ERR_USER_MISSING.
 */
#include <strings.h>

#include <sdk/error.h>
#include <sdk/strutil.h>

#include "user_internal.h"

namespace slib::accounts::user {

namespace {

// These are the colon-separated field counts that a passwd line and a shadow line must have
// exactly.
enum { kPasswdFields = 7, kShadowFields = 9 };

int malformed()
{
    SLIB_ERR(ERR_MALFORMED);
    return -1;
}

int read_passwd(std::string_view line, UserTexts &user)
{
    // Empty fields are kept, so "a:x:1:2::/h:/s" still has seven fields.
    const auto f = split_fields(line, ':');
    if (f.size() != kPasswdFields)
        return malformed();
    if (f[0].empty()) {
        SLIB_ERR(ERR_USER_MALFORMED);
        return -1;
    }
    if (!parse_int(f[2], -1, user.uid) || !parse_int(f[3], -1, user.gid))
        return malformed();
    user.name.assign(f[0]);
    std::string description(f[4]);
    // The buffer is sized to the encoded text plus its NUL.
    std::string decoded(description.size() + 1, '\0');
    const int length = SLIBStrDecodeColon(description.c_str(), decoded.data(), static_cast<int>(decoded.size()));
    if (length < 0)
        return -1;
    // Only the decoded length is kept.
    user.description.assign(decoded.c_str(), static_cast<size_t>(length));
    user.home.assign(f[5]);
    user.shell.assign(f[6]);
    return 0;
}

int read_shadow(std::string_view line, UserTexts &user)
{
    const auto f = split_fields(line, ':');
    int min = -1;
    int max = -1;
    // Fields 3, 4 and 7 are the minimum age, maximum age and expiry. A minimum not below the
    // maximum sets no_change, so 5:5 gives 1 and 0:99999 gives 0.
    if (f.size() != kShadowFields || !parse_int(f[3], -1, min) || !parse_int(f[4], -1, max) ||
        !parse_int(f[7], -1, user.expire))
        return malformed();
    user.password.assign(f[1]);
    user.no_change = min >= max ? 1 : 0;
    return 0;
}

int read_misc(std::string_view line, UserTexts &user)
{
    // Whatever comes before the first colon is ignored. The privilege lies between the first and
    // second colons, and the mail is everything after the second, colons included. For example,
    // "x:3:a@b" gives privilege 3 and mail a@b, and "x:3" leaves the mail empty.
    const size_t first = line.find(':');
    if (first == std::string_view::npos)
        return malformed();
    std::string_view rest = line.substr(first + 1);
    const size_t second = rest.find(':');
    if (!parse_int(rest.substr(0, second), 0, user.privilege))
        return malformed();
    if (second != std::string_view::npos)
        user.mail.assign(rest.substr(second + 1));
    return 0;
}

int missing_user_or_failure()
{
    // Only not-found is turned into a missing user; every other code is kept.
    if (SLIBErrorGet() == ERR_NOT_FOUND)
        SLIB_ERR(ERR_USER_MISSING);
    return -1;
}

} // namespace

int read_user(KIVOUSERDB *db, const std::string &key, UserTexts &user)
{
    std::string line;
    if (get_text(db->pPWDName, key, line) != 0)
        return missing_user_or_failure();
    // The record is reset so that no field from an earlier use survives.
    user = UserTexts{};
    if (read_passwd(line, user) != 0)
        return -1;
    if (user.name.find('\\') != std::string::npos) {
        user.expire = -1;
        user.privilege = KIVO_PRIVILEGE_DOMAIN;
        return 0;
    }
    // A malformed shadow line goes through here too but keeps its ERR_MALFORMED code.
    if (get_text(db->pPWDShadow, key, line) != 0 || read_shadow(line, user) != 0)
        return missing_user_or_failure();
    if (strcasecmp(user.name.c_str(), "admin") == 0) {
        user.privilege = KIVO_PRIVILEGE_ADMIN;
        return 0;
    }
    if (get_text(db->pPWDKivoser, key, line) != 0 || read_misc(line, user) != 0)
        return missing_user_or_failure();
    return 0;
}

} // namespace slib::accounts::user
