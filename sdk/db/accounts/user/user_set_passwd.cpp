/*
 * Replaces the stored password hashes of existing users under the password write lock. Each
 * complete entry puts its hash into the user's shadow line and its two other hashes into the SMB
 * line. Users whose lines cannot be read or split are skipped with a log line. A failed write
 * makes forget_changes undo the batch, and otherwise the database is dumped once when any line
 * changed. Signal 47 is then sent.
 */
#include <sdk/error.h>
#include <sdk/lock.h>
#include <sdk/proc.h>
#include <sdk/user.h>

#include "user_internal.h"

namespace {

using namespace slib::accounts::user;

// The exact field counts a shadow line and an SMB line must split into.
enum { kShadowFields = 9, kSmbFields = 7 };
constexpr int kUsersChangedSignal = 47;

std::string join(const std::vector<std::string_view> &fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i != 0)
            line += ':';
        line += fields[i];
    }
    return line;
}

// 1 when the user's lines were replaced, 0 when it was skipped, -1.
int replace_hashes(KIVOUSERDB *db, const char *name, const char *hash, const char *lm, const char *nt)
{
    std::string key;
    std::string shadow;
    std::string smb;
    // A user whose lines cannot be read is skipped (0), not treated as an error.
    if (!upper_name(name, key) || get_text(db->pPWDShadow, key, shadow) != 0 || get_text(db->pPWDSMB, key, smb) != 0) {
        SLIB_LOG_AT(LOG_ERR, "cannot read the records of [%s]. kivoerr=0x%04X", name, SLIBErrorGet());
        return 0;
    }
    auto s = split_fields(shadow, ':');
    auto m = split_fields(smb, ':');
    if (s.size() != kShadowFields || m.size() != kSmbFields) {
        SLIB_LOG_AT(LOG_ERR, "records of [%s] are malformed", name);
        return 0;
    }
    // s and m are views into shadow, smb and the caller's strings, all alive until join copies
    // them. Field indexes count from 0.
    s[1] = hash;
    s[5] = "7";
    s[6] = "";
    s[8] = "";
    m[2] = lm;
    m[3] = nt;
    m[6] = "";
    if (put_text(db->pPWDShadow, key, join(s)) != 0 || put_text(db->pPWDSMB, key, join(m)) != 0)
        return -1;
    return 1;
}

bool values_safe(const char *hash, const char *lm, const char *nt)
{
    return field_is_safe(hash) && field_is_safe(lm) && field_is_safe(nt);
}

int set_all(KIVOUSER **users, const char **hashes, const char **lm, const char **nt, int count)
{
    Lock lock;
    if (lock.take(SLIB_LOCK_PW | SLIB_LOCK_WRITE) != 0)
        return -1;
    Db db(KIVOUserDBOpen());
    if (!db) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        // Incomplete entries are skipped without an error.
        if (users[i] == nullptr || users[i]->szName == nullptr || hashes[i] == nullptr || lm[i] == nullptr ||
            nt[i] == nullptr)
            continue;
        const int rc = replace_hashes(db.get(), users[i]->szName, hashes[i], lm[i], nt[i]);
        if (rc < 0) {
            forget_changes(db.get());
            return -1;
        }
        changed = changed || rc == 1;
    }
    // When no line was replaced, nothing is dumped.
    if (changed && KIVOUserDBDump(db.get()) != 0) {
        forget_changes(db.get());
        return -1;
    }
    db.reset();
    // The lock is released and the signal sent even when no line changed.
    const int released = lock.release();
    KIVOScemdSignal(kUsersChangedSignal);
    return released;
}

} // namespace

extern "C" int KIVOUserSetPasswd(KIVOUSER **users, const char **hashes, const char **lm, const char **nt, int count)
{
    if (users == nullptr || hashes == nullptr || lm == nullptr || nt == nullptr || count < 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // A value holding a separator would forge fields or lines: nothing is changed then.
    for (int i = 0; i < count; ++i) {
        // Only complete entries are checked, the same ones set_all uses, and the check runs before
        // the lock is taken.
        if (hashes[i] != nullptr && lm[i] != nullptr && nt[i] != nullptr && !values_safe(hashes[i], lm[i], nt[i])) {
            SLIB_ERR(ERR_USER_MALFORMED);
            return -1;
        }
    }
    return SLIB_NO_THROW(-1, [&] { return set_all(users, hashes, lm, nt, count); });
}
