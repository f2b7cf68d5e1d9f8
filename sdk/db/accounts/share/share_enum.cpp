/*
 * Puts the names of the shares whose kinds are in mask into *list and returns their count, or -1.
 * It runs under the SMB read lock and opens and closes the store around KIVOShareDBEnumInternal.
 */
#include <sdk/error.h>
#include <sdk/lock.h>
#include <sdk/share.h>

#include "share_internal.h"

extern "C" int KIVOShareEnum(SLIBSTRLIST **list, int mask)
{
    if (list == nullptr || *list == nullptr || mask < 1 || mask > 7) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // Waits up to 5 seconds for the lock.
    slib::share::LockHold lock(SLIB_LOCK_SMB | SLIB_LOCK_READ, 5);
    if (!lock.held())
        return -1;
    KIVOSHAREDB *db = KIVOShareDBOpen();
    if (db == nullptr) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    // No start or end callbacks are needed, only the kind filter.
    const KIVOSHAREENUMCB callbacks{nullptr, KIVOShareDBEnumTypeMatched, nullptr};
    const int count = KIVOShareDBEnumInternal(db, list, &callbacks, nullptr, mask);
    KIVOShareDBClose(db);
    // A failed release turns the whole call into -1, even though the names were already pushed.
    if (lock.release() != 0)
        return -1;
    return count;
}
