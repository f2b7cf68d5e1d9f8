/*
 * Reads the auto-block policy from the kivoinfo file under a read lock. The four policy keys are
 * listed, their values are fetched into a hash, and they are converted into the caller's record.
 * The lock is released whether or not the read succeeded, and the record is only written on
 * success.
 */
#include <cstdlib>
#include <cstring>

#include <sdk/conf.h>
#include <sdk/lock.h>

#include "autoblock_internal.h"
#include "policy_keys.h"

using namespace slib::autoblock;

namespace {

constexpr int kLockSeconds = 5;

// A missing key counts as 0; strtol reads leading digits, so "12abc" gives 12 and "abc" gives 0.
int number_of(const SLIBSTRHASH *hash, const char *key)
{
    const char *value = SzSLIBSzHashGetValue(hash, key);
    return value == nullptr ? 0 : static_cast<int>(strtol(value, nullptr, 10));
}

int read_policy(KIVOAUTOBLOCKCONF *conf)
{
    OwnedList keys(512);
    OwnedHash values(512);
    if (keys.p == nullptr || values.p == nullptr) {
        SLIB_LOG_AT(LOG_ERR, "Out of memory!!");
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    for (const char *key : {AUTOBLOCK_KEY_ATTEMPTS, AUTOBLOCK_KEY_ATTEMPT_MIN, AUTOBLOCK_KEY_EXPIRE_DAY,
                            AUTOBLOCK_KEY_NOTIFY}) {
        // This failure and the allocation failures above happen before the lock is taken, so there
        // is nothing to release.
        if (SLIBSzListPush(&keys.p, key) < 0) {
            SLIB_LOG_AT(LOG_ERR, "Out of memory!!");
            return -1;
        }
    }
    if (ErrSLIBFileLock(SLIB_LOCK_KIVOINFO | SLIB_LOCK_READ, kLockSeconds) != 0) {
        SLIB_LOG_AT(LOG_ERR, "ErrSLIBFileLock() failed!! file=[%s], kivoerr=[0x%04X]", SLIB_KIVOINFO_PATH,
                    SLIBErrorGet());
        return -1;
    }
    const int read = SLIBFileGetKeys(SLIB_KIVOINFO_PATH, keys.p, &values.p, "=");
    if (read < 0) {
        SLIB_LOG_AT(LOG_ERR, "SLIBFileGetKeys() failed!! szFile=[%s], kivoerr=[0x%04X]", SLIB_KIVOINFO_PATH,
                    SLIBErrorGet());
    } else {
        conf->attempts = number_of(values.p, AUTOBLOCK_KEY_ATTEMPTS);
        conf->attemptMin = number_of(values.p, AUTOBLOCK_KEY_ATTEMPT_MIN);
        conf->expireDay = number_of(values.p, AUTOBLOCK_KEY_EXPIRE_DAY);
        const char *notify = SzSLIBSzHashGetValue(values.p, AUTOBLOCK_KEY_NOTIFY);
        // Only the exact text "yes" turns notification on; "Yes" or "1" leave it off.
        conf->notify = notify != nullptr && strcmp(notify, "yes") == 0 ? 1 : 0;
    }
    SLIBFileUnlock(SLIB_LOCK_KIVOINFO);
    return read < 0 ? -1 : 0;
}

} // namespace

extern "C" int KIVOAutoBlockConfGet(KIVOAUTOBLOCKCONF *conf)
{
    if (conf == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] { return read_policy(conf); });
}
