/*
 * Takes and releases a Lock's file-lock bits, waiting up to five seconds to get them.
 */
#include <sdk/error.h>
#include <sdk/lock.h>

#include "user_internal.h"

namespace slib::accounts::user {

namespace {
constexpr int kLockSeconds = 5;
}

int Lock::take(int request)
{
    if (ErrSLIBFileLock(request, kLockSeconds) != 0)
        return -1;
    // Only the lock bits are kept, with the operation bits masked off, because release hands
    // exactly these to SLIBFileUnlock.
    bits_ = request & ~SLIB_LOCK_OP_MASK;
    return 0;
}

int Lock::release()
{
    if (bits_ == 0)
        return 0;
    // bits_ is cleared before unlocking, so the destructor never retries a release that failed.
    const int bits = bits_;
    bits_ = 0;
    if (SLIBFileUnlock(bits) != 0) {
        SLIB_ERR(ERR_LOCK_RELEASE);
        return -1;
    }
    return 0;
}

} // namespace slib::accounts::user
