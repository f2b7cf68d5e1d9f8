/*
 * Takes the requested lock bits, with a timeout, when constructed, and unlocks them once, either
 * in release or on destruction.
 */
#include <sdk/lock.h>

#include "group_internal.h"

namespace slib::accounts::group {

GroupLock::GroupLock(int request)
    : bits_(request & ~SLIB_LOCK_OP_MASK), held_(ErrSLIBFileLock(request, kLockSeconds) == 0)
{
}

GroupLock::~GroupLock()
{
    release();
}

int GroupLock::release()
{
    if (!held_)
        return 0;
    // held_ is cleared before unlocking, so a second release returns 0 even after a failed unlock.
    held_ = false;
    return SLIBFileUnlock(bits_);
}

} // namespace slib::accounts::group
