/*
 * Carries user renames into the shares' deny, read-write and read-only lists. Under the share
 * write lock, every share is walked and each of its three lists is rewritten with
 * KIVOUserModifyListConfig. A new share record is allocated for each share whose lists changed.
 * These are set after the walk ends, and the share database is dumped once, only if any share
 * changed.
 */
#include <cstdlib>
#include <vector>

#include <sdk/error.h>
#include <sdk/lock.h>
#include <sdk/share.h>
#include <sdk/user.h>

#include "user_internal.h"

namespace {

using namespace slib::accounts::user;

struct ShareDbCloser {
    void operator()(KIVOSHAREDB *db) const { KIVOShareDBClose(db); }
};
using ShareDb = std::unique_ptr<KIVOSHAREDB, ShareDbCloser>;
using Share = slib::Malloced<KIVOSHARE>;

// One user list of a share with the renamed users: 1 changed (text in out), 0 not, -1.
int renamed_list(const char *list, const SLIBSTRHASH *renames, std::string &out)
{
    char *result = nullptr;
    int len = 0;
    // A null list is treated as an empty one.
    const int changed = KIVOUserModifyListConfig(list != nullptr ? list : "", &result, &len, renames);
    // Only result 1 gives a malloc'd buffer, which is copied and then freed; on 0 the input itself
    // is copied instead.
    if (changed == 1) {
        out = result;
        std::free(result);
    } else if (changed == 0) {
        out = list != nullptr ? list : "";
    }
    return changed;
}

// The share with its renamed users; null when its lists name none of them.
int renamed_share(const KIVOSHARE &share, const SLIBSTRHASH *renames, Share &out)
{
    std::string deny;
    std::string rw;
    std::string ro;
    // All three lists are rewritten before any error is checked.
    const int a = renamed_list(share.szDenyList, renames, deny);
    const int b = renamed_list(share.szRWList, renames, rw);
    const int c = renamed_list(share.szROList, renames, ro);
    if (a < 0 || b < 0 || c < 0)
        return -1;
    // Each of a, b and c is 0 or 1 here, so a zero sum means no list named a renamed user.
    if (a + b + c == 0)
        return 0;
    // The copy keeps the share's other fields and points its lists at deny, rw and ro, which live
    // until this function returns.
    KIVOSHARE from = share;
    from.szDenyList = deny.data();
    from.szRWList = rw.data();
    from.szROList = ro.data();
    KIVOSHARE *record = nullptr;
    const int rc = KIVOShareAlloc(&record, &from);
    out.reset(record);
    return rc != 0 ? -1 : 1;
}

int collect(KIVOSHAREDB *db, const SLIBSTRHASH *renames, std::vector<Share> &changed)
{
    for (;;) {
        KIVOSHARE *share = nullptr;
        const int rc = KIVOShareDBCursorGet(db, &share);
        // The record is owned before rc is checked, so it is freed on every path.
        Share owned(share);
        if (rc != 0)
            return SLIBErrorGet() == ERR_END_OF_DATA ? 0 : -1;
        Share renamed;
        const int r = renamed_share(*share, renames, renamed);
        if (r < 0)
            return -1;
        if (r == 1)
            changed.push_back(std::move(renamed));
    }
}

int store(KIVOSHAREDB *db, const std::vector<Share> &changed)
{
    for (const Share &share : changed) {
        if (KIVOShareDBSet(db, share->szName, share.get()) != 0) {
            SLIB_LOG_AT(LOG_ERR, "KIVOShareDBSet [%s] failed. kivoerr=0x%04X", share->szName, SLIBErrorGet());
            return -1;
        }
    }
    // When no share changed, nothing is dumped.
    return changed.empty() ? 0 : KIVOShareDBDump(db);
}

} // namespace

extern "C" int KIVOUserModifySmbConf(const SLIBSTRHASH *renames)
{
    if (renames == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        Lock lock;
        if (lock.take(SLIB_LOCK_SMB | SLIB_LOCK_WRITE) != 0)
            return -1;
        ShareDb db(KIVOShareDBOpen());
        if (!db) {
            SLIB_ERR(ERR_OPEN_FAILED);
            return -1;
        }
        std::vector<Share> changed;
        if (collect(db.get(), renames, changed) != 0 || store(db.get(), changed) != 0)
            return -1;
        // The share database is closed while the lock is still held; the release result becomes
        // the return value.
        db.reset();
        return lock.release();
    });
}
