#include <sdk/group.h>
#include <sdk/lock.h>
#include <sdk/user.h>

#include "run/run.h"

namespace {

constexpr int kAccountLocks = SLIB_LOCK_PW | SLIB_LOCK_GR;
constexpr int kLockSeconds = 10;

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
    if (changed_ && KIVOUserDBRebuild() != 0) {
        UPDT_LOG_AT(LOG_ERR, "Failed to rebuild the user database. kivoerr=[0x%04X]", SLIBErrorGet());
    }
    if (changed_ && KIVOGroupDBRebuild() != 0) {
        UPDT_LOG_AT(LOG_ERR, "Failed to rebuild the group database. kivoerr=[0x%04X]", SLIBErrorGet());
    }
    SLIBFileUnlock(kAccountLocks);
}
