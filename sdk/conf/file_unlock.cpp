/*
 * Drops one hold from each held entry named by bits, unlocking and closing the file on its last
 * hold. Returns -1 if any release failed.
 */
#include <sdk/error.h>
#include <sdk/lock.h>

#include "lock_table.h"

extern "C" int SLIBFileUnlock(int bits)
{
    int result = 0;
    for (slib::lock::Entry &entry : slib::lock::table()) {
        if (!(entry.bit & bits) || entry.stream == nullptr)
            continue;
        if (entry.holds > 1) {
            --entry.holds;
            continue;
        }
        bool unlock_failed = false;
        if (!slib::lock::release(entry, unlock_failed)) {
            if (unlock_failed)
                SLIB_ERR(ERR_LOCK_RELEASE);
            result = -1;
        }
    }
    return result;
}
