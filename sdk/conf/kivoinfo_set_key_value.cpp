/*
 * Sets one key, with a quoted value, in the kivoinfo file under its write lock, waiting up to 5
 * seconds for the lock. The lock is released even when the write fails.
 */
#include <sdk/conf.h>
#include <sdk/error.h>
#include <sdk/lock.h>

extern "C" int KIVOINFOSetKeyValue(const char *key, const char *value)
{
    if (key == nullptr || value == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (ErrSLIBFileLock(static_cast<int>(SLIB_LOCK_KIVOINFO) | SLIB_LOCK_WRITE, 5) != 0) {
        SLIB_LOG_AT(LOG_ERR, "lock kivoinfo failed, key=%s", key);
        return -1;
    }
    int result = SLIBFileSetKeyValue(SLIB_KIVOINFO_PATH, key, value, SLIB_KEY_QUOTED_VALUE_FORMAT) > 0 ? 0 : -1;
    if (SLIBFileUnlock(SLIB_LOCK_KIVOINFO) != 0)
        result = -1;
    return result;
}
