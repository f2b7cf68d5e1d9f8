/*
 * Writes a changed auto-block policy. The current policy is read, and only the keys whose values
 * differ are gathered into a hash. Those keys are written under a write lock, and on success the
 * FTP server is sent a hangup through KIVOAutoBlockServicesHup.
 */
#include <cstdio>

#include <sdk/conf.h>
#include <sdk/lock.h>

#include "autoblock_internal.h"
#include "policy_keys.h"

using namespace slib::autoblock;

namespace {

constexpr int kLockSeconds = 5;

// An unchanged value adds nothing; a changed one goes in as decimal text, so attempts going from 5
// to 10 stores "10".
int put_changed_number(SLIBSTRHASH **hash, const char *key, int current, int wanted)
{
    if (current == wanted)
        return 0;
    char text[32];
    snprintf(text, sizeof(text), "%d", wanted);
    return SLIBSzHashSetValue(hash, key, text) < 0 ? -1 : 0;
}

int collect_changes(SLIBSTRHASH **hash, const KIVOAUTOBLOCKCONF &current, const KIVOAUTOBLOCKCONF &wanted)
{
    if (put_changed_number(hash, AUTOBLOCK_KEY_ATTEMPTS, current.attempts, wanted.attempts) != 0 ||
        put_changed_number(hash, AUTOBLOCK_KEY_ATTEMPT_MIN, current.attemptMin, wanted.attemptMin) != 0 ||
        put_changed_number(hash, AUTOBLOCK_KEY_EXPIRE_DAY, current.expireDay, wanted.expireDay) != 0)
        return -1;
    // Notify is compared as on or off, so 1 against 2 counts as no change.
    if ((current.notify != 0) == (wanted.notify != 0))
        return 0;
    return SLIBSzHashSetValue(hash, AUTOBLOCK_KEY_NOTIFY, wanted.notify ? "yes" : "no") < 0 ? -1 : 0;
}

int write_policy(const KIVOAUTOBLOCKCONF &wanted)
{
    KIVOAUTOBLOCKCONF current{};
    // KIVOAutoBlockConfGet takes and drops its own read lock, before the write lock here is taken.
    if (KIVOAutoBlockConfGet(&current) != 0) {
        SLIB_LOG_AT(LOG_ERR, "Fail to get original auto block configuration from /etc/kivoinfo.conf, kivoerr=[0x%04X]",
                    SLIBErrorGet());
        return -1;
    }
    OwnedHash changes(512);
    // A failure while gathering the changes is logged as out of memory.
    if (changes.p == nullptr || collect_changes(&changes.p, current, wanted) != 0) {
        SLIB_LOG_AT(LOG_ERR, "Out of memory!!");
        return -1;
    }
    if (ErrSLIBFileLock(SLIB_LOCK_KIVOINFO | SLIB_LOCK_WRITE, kLockSeconds) != 0) {
        SLIB_LOG_AT(LOG_ERR, "ErrSLIBFileLock() failed!! file=[%s], kivoerr=[0x%04X]", SLIB_KIVOINFO_PATH,
                    SLIBErrorGet());
        return -1;
    }
    int result = 0;
    // With nothing changed the file is left as it is.
    if (changes.p->used > 0 &&
        SLIBFileSetKeys(SLIB_KIVOINFO_PATH, changes.p, nullptr, SLIB_KEY_QUOTED_VALUE_FORMAT) < 0) {
        SLIB_LOG_AT(LOG_ERR, "SLIBFileSetKeys() failed!! szFile=[%s], kivoerr=[0x%04X]", SLIB_KIVOINFO_PATH,
                    SLIBErrorGet());
        result = -1;
    }
    SLIBFileUnlock(SLIB_LOCK_KIVOINFO);
    // The hangup follows any success, including when nothing was written.
    if (result == 0)
        KIVOAutoBlockServicesHup();
    return result;
}

} // namespace

extern "C" int KIVOAutoBlockConfSet(const KIVOAUTOBLOCKCONF *conf)
{
    if (conf == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] { return write_policy(*conf); });
}
