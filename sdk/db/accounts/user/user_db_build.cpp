#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <sdk/db.h>
#include <sdk/error.h>
#include <sdk/user.h>

#include "accounts_internal.h"
#include "user_internal.h"

namespace {

using namespace slib::accounts::user;
using slib::File;
using slib::LineReader;

File open_text(const char *path)
{
    File in(std::fopen(path, "re"));
    if (!in) {
        SLIB_ERR(ERR_OPEN_FAILED);
        SLIB_LOG_AT(LOG_ERR, "fail to open file[%s]", path);
    }
    return in;
}

// The lines of path, as for_each_line gives them.
int for_each_line(const char *path, bool skip_comments, const std::function<int(std::string_view)> &put)
{
    File in = open_text(path);
    return in ? slib::accounts::for_each_line(in.get(), skip_comments, put) : -1;
}

// One passwd line into the name and uid stores; lines without name, uid and gid are skipped.
int put_passwd_line(KIVOUSERDB &db, std::string_view line)
{
    const auto fields = split_fields(line, ':');
    if (fields.size() < 4 || fields[0].empty())
        return 0;
    int uid = 0;
    const std::string_view field = fields[2];
    const std::string name(fields[0]);
    if (!parse_int(field, -1, uid) || field.empty()) {
        SLIB_ERR(ERR_MALFORMED);
        SLIB_LOG_AT(LOG_ERR, "%s format error, user name = %s", KIVO_PASSWD_PATH, name.c_str());
        return -1;
    }
    std::string key;
    if (!upper_name(name.c_str(), key))
        return -1;
    // Another spelling of a name read before is the same user to the stores: the later line
    // stands, and the earlier one's uid no longer names it, so the user is written back once.
    std::string earlier;
    int earlier_uid = 0;
    if (get_text(db.pPWDName, key, earlier) == 0) {
        const auto old = split_fields(earlier, ':');
        if (old.size() > 2 && parse_int(old[2], -1, earlier_uid) && drop_uid(db, uid_key(earlier_uid), key) != 0)
            return -1;
    }
    if (put_text(db.pPWDName, key, line) != 0 || put_text(db.pPWDUID, uid_key(uid), key) != 0)
        return -1;
    return 0;
}

int build_passwd(KIVOUSERDB &db)
{
    return for_each_line(KIVO_PASSWD_PATH, true, [&](std::string_view line) { return put_passwd_line(db, line); });
}

// The uid recorded in /etc/kivouser.conf; false when there is none.
bool recorded_uid(int &uid)
{
    File in(std::fopen(KIVO_USER_CONF_PATH, "re"));
    if (!in)
        return false;
    const std::string marker = std::string("#$") + kUidIndexName + "$";
    LineReader reader(in.get());
    std::string_view line;
    while (reader.next(line)) {
        const size_t at = line.find(marker);
        if (at == std::string_view::npos)
            continue;
        std::string_view rest = line.substr(at + marker.size());
        const size_t end = rest.find('$');
        return end != std::string_view::npos && end > 0 && parse_int(rest.substr(0, end), -1, uid);
    }
    return false;
}

// The highest uid of the uid store; 0 when it holds none.
int highest_uid(KIVOUSERDB &db, int &uid)
{
    Cursor cursor(db.pPWDUID, KIVO_BDB_CURSOR_LAST, true);
    std::string_view key;
    std::string_view value;
    const int rc = cursor.next(key, value);
    if (rc < 0) {
        SLIB_ERR(ERR_STORE_READ);
        return -1;
    }
    uid = 0;
    if (rc == 1 && !parse_int(key, 0, uid)) {
        SLIB_ERR(ERR_STORE_READ);
        return -1;
    }
    return 0;
}

int build_next_uid(KIVOUSERDB &db)
{
    int uid = -1;
    if ((!recorded_uid(uid) || uid < KIVO_UID_FIRST || uid > KIVO_UID_LAST) && highest_uid(db, uid) != 0)
        return -1;
    return set_current_uid(db.pPWDUID, uid);
}

// A domain user's record; names that are not domain names or would break the line are left out,
// so that no entry of the list can stand in for a local user.
int put_domain_line(KIVOUSERDB &db, std::string_view line)
{
    const size_t last = line.rfind(':');
    if (last == std::string_view::npos)
        return 0;
    const std::string name(line.substr(0, last));
    if (name.find('\\') == std::string::npos || !field_is_safe(name)) {
        SLIB_LOG_AT(LOG_ERR, "%s format error, user name = %s", KIVO_DOMAIN_USER_PATH, name.c_str());
        return 0;
    }
    std::string key;
    if (!upper_name(name.c_str(), key))
        return -1;
    return put_text(db.pPWDName, key, name + ":x:-1:-1:::");
}

int build_domain(KIVOUSERDB &db)
{
    if (for_each_line(KIVO_DOMAIN_USER_PATH, false, [&](std::string_view line) { return put_domain_line(db, line); }) !=
        0)
        return -1;
    return KIVOBDbDomainExpireTimeSet(db.pPWDName);
}

void build_domain_if_member(KIVOUSERDB &db)
{
    if (!slib::accounts::is_domain_member())
        return;
    if (build_domain(db) != 0) {
        SLIB_LOG_AT(LOG_ERR, "UserDBDomainBuild() failed! kivoerr=0x%04X", SLIBErrorGet());
        slib::accounts::report_domain_build_failure();
    }
}

// Lines of a file keyed by the upper case of the text before their first ":"; a file that is
// not there yet has none.
int build_lines(KIVOBDB *store, const char *path)
{
    if (access(path, F_OK) != 0 && errno == ENOENT)
        return 0;
    return for_each_line(path, true, [&](std::string_view line) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            const std::string text(line);
            SLIB_LOG_AT(LOG_ERR, "%s format error, user name = %s", path, text.c_str());
            return 0;
        }
        const std::string name(line.substr(0, colon));
        std::string key;
        if (!upper_name(name.c_str(), key))
            return 0; // a name that can be no key is no user
        return put_text(store, key, line);
    });
}

} // namespace

extern "C" int KIVOUserDBBuild(KIVOUSERDB *db)
{
    if (db == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        if (build_passwd(*db) != 0) {
            SLIB_LOG_AT(LOG_ERR, "UserDBPasswdBuild() failed!");
            return -1;
        }
        if (build_next_uid(*db) != 0) {
            SLIB_LOG_AT(LOG_ERR, "UserDBNextUidBuild() failed!");
            return -1;
        }
        build_domain_if_member(*db);
        if (build_lines(db->pPWDShadow, KIVO_SHADOW_PATH) != 0 ||
            build_lines(db->pPWDKivoser, KIVO_USER_CONF_PATH) != 0 ||
            build_lines(db->pPWDSMB, KIVO_SMBPASSWD_PATH) != 0) {
            SLIB_LOG_AT(LOG_ERR, "UserDBGetLineBuild() failed!");
            return -1;
        }
        return store_sync_times(*db);
    });
}
