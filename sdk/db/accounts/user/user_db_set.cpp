/*
 * Adds or replaces one user. KIVOUserDBSet checks the request, reads the old user named by
 * old_upper_name together with its SMB fields, and works out every line it will write before
 * touching any record. A new or changed key already in use is rejected. Otherwise the old records
 * are deleted and the passwd, uid, misc, shadow and SMB records are written. The password is
 * rehashed, and new LM/NT hashes made, only when the given password differs from the stored hash
 * text.
 */
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sdk/error.h>
#include <sdk/pwhash.h>
#include <sdk/strutil.h>
#include <sdk/user.h>

#include "user_internal.h"

namespace {

using namespace slib::accounts::user;

// kSmbFields is the field count of an SMB line. kNoChangeMin is the shadow minimum-days value used
// when noChange is set, and kMaxDays is the maximum-days field.
enum { kSmbFields = 7, kNoChangeMin = 100000, kMaxDays = 99999 };
constexpr const char *kDefaultShell = "/bin/csh";
// An SMB hash that no password gives: the account has none known.
constexpr const char *kNoSmbHash = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";

// A null text becomes an empty string.
std::string text(const char *value)
{
    return value != nullptr ? value : "";
}

// Texts that go into a field as they are must not hold a separator; the description is
// colon-encoded but a line break would still end its line.
bool fields_safe(const KIVOUSER &user)
{
    const std::string description = text(user.szDescription);
    return field_is_safe(text(user.szHome)) && field_is_safe(text(user.szShell)) &&
           field_is_safe(text(user.szMail)) && description.find_first_of("\n\r") == std::string::npos;
}

// The buffer has room for twice the input plus a terminator, and SLIBStrEncodeColon is limited to
// twice the input. A negative result gives an empty description.
std::string encoded_description(const std::string &description)
{
    std::string out(2 * description.size() + 1, '\0');
    const int length = SLIBStrEncodeColon(description.c_str(), out.data(), static_cast<int>(2 * description.size()));
    if (length < 0)
        return {};
    out.resize(static_cast<size_t>(length));
    return out;
}

// vasprintf's buffer is owned by Malloced and freed on return. An allocation failure throws
// std::bad_alloc.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    char *out = nullptr;
    const int length = vasprintf(&out, fmt, args);
    va_end(args);
    if (length < 0)
        throw std::bad_alloc();
    slib::Malloced<char> owned(out);
    return std::string(out, static_cast<size_t>(length));
}

// Two upper-case hex digits per byte over SLIB_SMB_HASH_SIZE bytes, so bytes 0x0a, 0xff start the
// text with "0AFF".
std::string hex_of(const unsigned char *bytes)
{
    std::string hex;
    for (int i = 0; i < SLIB_SMB_HASH_SIZE; ++i)
        hex += format("%02X", bytes[i]);
    return hex;
}

// The LM and NT hashes of a clear password as hex.
int smb_hashes(const char *password, std::string &lm, std::string &nt)
{
    unsigned char lm_bytes[SLIB_SMB_HASH_SIZE];
    unsigned char nt_bytes[SLIB_SMB_HASH_SIZE];
    if (SLIBEncodingSmbLmHash(password, lm_bytes, sizeof lm_bytes) != 0 ||
        SLIBEncodingSmbMd4Hash(password, nt_bytes, sizeof nt_bytes) != 0)
        return -1;
    lm = hex_of(lm_bytes);
    nt = hex_of(nt_bytes);
    return 0;
}

// Everything a set writes, worked out before any record is touched.
struct Lines {
    std::string key, passwd, misc, shadow, smb;
};

struct Old {
    bool present = false;
    std::string key;
    UserTexts user;
    std::vector<std::string> smb; // empty when the smb line is missing
};

// With no old name the user is treated as new. A missing SMB record is not an error and leaves
// old.smb empty, while a line without exactly seven fields fails with ERR_MALFORMED.
int read_old(KIVOUSERDB *db, const char *old_upper, int old_len, Old &old)
{
    if (old_upper == nullptr)
        return 0;
    old.present = true;
    // The key stops at old_len or at an earlier NUL. For example, "ALICE" with old_len 3 gives
    // "ALI", and a length of zero or less gives an empty key.
    old.key.assign(old_upper, strnlen(old_upper, static_cast<size_t>(old_len > 0 ? old_len : 0)));
    if (read_user(db, old.key, old.user) != 0)
        return -1;
    std::string line;
    if (get_text(db->pPWDSMB, old.key, line) != 0)
        return SLIBErrorGet() == ERR_NOT_FOUND ? 0 : -1;
    const auto fields = split_fields(line, ':');
    if (fields.size() != kSmbFields) {
        SLIB_ERR(ERR_MALFORMED);
        return -1;
    }
    for (std::string_view field : fields)
        old.smb.emplace_back(field);
    return 0;
}

int password_lines(const KIVOUSER &user, const std::string &name, const Old &old, Lines &lines)
{
    const std::string given = text(user.szPassword);
    // The given text is compared with the stored hash, so sending back the stored hash keeps the
    // password. A new user always counts as changed.
    const bool changed = !old.present || given != old.user.password;
    std::string hash = old.user.password;
    if (changed) {
        // The old hash, empty for a new user, is passed along to KIVOUserPasswdHash, and a null
        // result fails the set.
        slib::Malloced<char> made(KIVOUserPasswdHash(given.c_str(), old.user.password.c_str()));
        if (!made)
            return -1;
        hash = made.get();
    }
    // An unchanged password with no SMB line gets the no-password hash for both LM and NT.
    std::string lm = kNoSmbHash;
    std::string nt = kNoSmbHash;
    if (changed) {
        if (smb_hashes(given.c_str(), lm, nt) != 0)
            return -1;
    } else if (!old.smb.empty()) {
        // Fields 2 and 3 of an SMB line are the LM and NT hashes, as the format below writes them.
        lm = old.smb[2];
        nt = old.smb[3];
    }
    // Days since the epoch: a clock of 1,700,000,000 seconds gives 19675.
    const long today = static_cast<long>(time(nullptr) / 86400);
    const long min = user.noChange != 0 ? kNoChangeMin : 0;
    // The fields are name:hash:last change:min:max:7 warn days, then an empty inactive field and
    // the expire day. A negative expire leaves the expire field empty.
    lines.shadow = user.expire < 0 ? format("%s:%s:%ld:%ld:%d:7:::", name.c_str(), hash.c_str(), today, min, kMaxDays)
                                   : format("%s:%s:%ld:%ld:%d:7::%d:", name.c_str(), hash.c_str(), today, min,
                                            kMaxDays, user.expire);
    // The trailing colon makes seven fields, the last one empty: name, uid, LM, NT, flags, the
    // LCT- stamp (current time as eight hex digits) and "".
    lines.smb = format("%s:%d:%s:%s:[U          ]:LCT-%08X:", name.c_str(), user.uid, lm.c_str(), nt.c_str(),
                       static_cast<unsigned>(time(nullptr)));
    return 0;
}

// The key is the upper-case name, and a name that cannot be upper-cased fails. An empty home
// becomes KIVO_USER_HOME_ROOT/name and an empty shell becomes /bin/csh, and the passwd password
// field is always "x".
int make_lines(const KIVOUSER &user, const Old &old, Lines &lines)
{
    const std::string name = user.szName;
    if (!upper_name(name.c_str(), lines.key))
        return -1;
    std::string home = text(user.szHome);
    if (home.empty())
        home = std::string(KIVO_USER_HOME_ROOT) + "/" + name;
    std::string shell = text(user.szShell);
    if (shell.empty())
        shell = kDefaultShell;
    lines.passwd = format("%s:x:%d:%d:%s:%s:%s", name.c_str(), user.uid, user.gid,
                          encoded_description(text(user.szDescription)).c_str(), home.c_str(), shell.c_str());
    lines.misc = format("%s:%d:%s", name.c_str(), user.privilege, text(user.szMail).c_str());
    return password_lines(user, name, old, lines);
}

// This check runs before SLIB_NO_THROW and before any read, so a malformed request touches no
// record.
int check_request(const KIVOUSER &user)
{
    if (KIVOUserNameIsValid(user.szName) != 1 || !fields_safe(user)) {
        SLIB_ERR(ERR_USER_MALFORMED);
        return -1;
    }
    if (user.uid < 0 || user.gid < 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return 0;
}

// 1 when a user with the key exists, 0 when not, -1.
int exists(KIVOUSERDB *db, const std::string &key)
{
    std::string line;
    if (get_text(db->pPWDName, key, line) == 0)
        return 1;
    return SLIBErrorGet() == ERR_NOT_FOUND ? 0 : -1;
}

// Removes the old records; a protected user keeps its uid record and may not be renamed.
int clear_old(KIVOUSERDB *db, const Old &old, const Lines &lines, bool &keep_uid)
{
    // Deleting fails with ERR_USER_DELETE for a protected user. That is accepted only when the key
    // is unchanged, and then the existing uid record is left alone.
    keep_uid = false;
    if (!old.present)
        return 0;
    if (KIVOUserDBDelete(db, old.key.c_str()) == 0)
        return 0;
    if (SLIBErrorGet() != ERR_USER_DELETE || old.key != lines.key)
        return -1;
    keep_uid = true;
    return 0;
}

// Writes stop at the first failure. Records already put stay written.
int put_lines(KIVOUSERDB *db, const Lines &lines, int uid, bool keep_uid)
{
    if (put_text(db->pPWDName, lines.key, lines.passwd) != 0 ||
        (!keep_uid && put_text(db->pPWDUID, uid_key(uid), lines.key) != 0) ||
        put_text(db->pPWDKivoser, lines.key, lines.misc) != 0 ||
        put_text(db->pPWDShadow, lines.key, lines.shadow) != 0 ||
        put_text(db->pPWDSMB, lines.key, lines.smb) != 0)
        return -1;
    return 0;
}

} // namespace

extern "C" int KIVOUserDBSet(KIVOUSERDB *db, const char *old_upper_name, int old_len, KIVOUSER *user)
{
    if (db == nullptr || user == nullptr || user->szName == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (check_request(*user) != 0)
        return -1;
    return SLIB_NO_THROW(-1, [&] {
        Old old;
        Lines lines;
        if (read_old(db, old_upper_name, old_len, old) != 0 || make_lines(*user, old, lines) != 0)
            return -1;
        // The existence check runs only for a new or renamed user, since an unchanged key would
        // find its own record.
        if (!old.present || old.key != lines.key) {
            const int taken = exists(db, lines.key);
            if (taken != 0) {
                // A failed lookup (-1) keeps the error exists set, and a taken key reports
                // ERR_USER_EXISTS.
                if (taken > 0)
                    SLIB_ERR(ERR_USER_EXISTS);
                return -1;
            }
        }
        bool keep_uid = false;
        if (clear_old(db, old, lines, keep_uid) != 0)
            return -1;
        return put_lines(db, lines, user->uid, keep_uid);
    });
}
