#include <sys/stat.h>

#include <sdk/group.h>
#include <sdk/lock.h>
#include <sdk/user.h>

#include "run/run.h"

namespace {

constexpr int kAccountLocks = SLIB_LOCK_PW | SLIB_LOCK_GR;
constexpr int kLockSeconds = 10;
// A cache that does not exist is built from the files when first used: nothing to rebuild.
constexpr const char *kUserCache = KIVO_USER_DB_BASE ".name.0959";
constexpr const char *kGroupCache = KIVO_GROUP_DB_PREFIX ".name.0959";

bool Exists(const char *path)
{
    struct stat st {};
    return stat(path, &st) == 0;
}

}  // namespace

UpdtAccountFilesEdit::UpdtAccountFilesEdit()
{
    locked_ = ErrSLIBFileLock(kAccountLocks | SLIB_LOCK_WRITE, kLockSeconds) == 0;
    if (!locked_) {
        UPDT_LOG_AT(LOG_ERR, "Failed to lock the account files. kivoerr=[0x%04X]", SLIBErrorGet());
    }
}

UpdtAccountFilesEdit::~UpdtAccountFilesEdit()
{
    if (!locked_) {
        return;
    }
    // A cache built in the same second as the edit would still look current to its owner.
    // Users first: the group cache keeps only members that are known users.
    if (changed_ && Exists(kUserCache) && KIVOUserDBRebuild() != 0) {
        UPDT_LOG_AT(LOG_ERR, "Failed to rebuild the user database. kivoerr=[0x%04X]", SLIBErrorGet());
    }
    if (changed_ && Exists(kGroupCache) && KIVOGroupDBRebuild() != 0) {
        UPDT_LOG_AT(LOG_ERR, "Failed to rebuild the group database. kivoerr=[0x%04X]", SLIBErrorGet());
    }
    SLIBFileUnlock(kAccountLocks);
}
