/*
 * Holds a file lock for its own lifetime. Only a successful lock keeps the request's bits, minus
 * the operation bits. release() clears them first, so a second call unlocks nothing.
 */
#include <sdk/lock.h>

#include "share_internal.h"

namespace slib::share {

LockHold::LockHold(int request, int seconds)
{
    if (ErrSLIBFileLock(request, seconds) == 0)
        bits_ = request & ~static_cast<int>(SLIB_LOCK_OP_MASK);
}

LockHold::~LockHold()
{
    release();
}

int LockHold::release()
{
    if (bits_ == 0)
        return 0;
    const int bits = bits_;
    bits_ = 0;
    return SLIBFileUnlock(bits) == 0 ? 0 : -1;
}

} // namespace slib::share
