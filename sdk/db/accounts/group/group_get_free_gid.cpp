/*
 * Finds a gid that has no entry in the id store. The search starts just after the counter of
 * handed-out gids and wraps from KIVO_GID_LAST back to KIVO_GID_FIRST. When the counter is absent,
 * the largest gid in the id store is used instead. The result is the gid found, or -1 with
 * ERR_NO_FREE_GID once the whole range has been tried.
 */
#include <sdk/error.h>
#include <sdk/group.h>

#include "accounts_internal.h"
#include "group_internal.h"

namespace {

using namespace slib::accounts::group;

int search_start(KIVOBDB *id_store)
{
    int last = 0;
    if (slib::accounts::id_counter_get(id_store, kCurrentGid, last) != 0) {
        // Only an absent counter falls back to scanning; any other read error, or a failed scan,
        // gives -1.
        if (SLIBErrorGet() != ERR_NOT_FOUND || largest_gid(id_store, last, ERR_STORE_READ) != 0)
            return -1;
    }
    // Adding in long long keeps last == INT_MAX from overflowing. A start at or below
    // KIVO_GID_FIRST, or past KIVO_GID_LAST, begins at KIVO_GID_FIRST.
    const long long start = static_cast<long long>(last) + 1;
    return start > KIVO_GID_FIRST && start <= KIVO_GID_LAST ? static_cast<int>(start) : KIVO_GID_FIRST;
}

// 1 when the gid has an id entry, 0 when not, -1 when the store cannot tell.
int gid_taken(KIVOBDB *id_store, int gid)
{
    std::string name;
    if (store_get(id_store, gid_key(gid), name) == 0)
        return 1;
    return SLIBErrorGet() == ERR_NOT_FOUND ? 0 : -1;
}

} // namespace

extern "C" int KIVOGroupGetFreeGid(KIVOGROUPDB *db)
{
    return SLIB_NO_THROW(-1, [&] {
        if (db == nullptr || db->pGRPGID == nullptr) {
            SLIB_ERR(ERR_STORE_READ);
            return -1;
        }
        const int start = search_start(db->pGRPGID);
        if (start < 0)
            return -1;
        int gid = start;
        do {
            const int taken = gid_taken(db->pGRPGID, gid);
            // A store error ends the search with -1 rather than skipping that gid.
            if (taken <= 0)
                return taken == 0 ? gid : -1;
            // The wrap lets the loop visit each gid of the range exactly once before it returns to
            // start.
            gid = gid == KIVO_GID_LAST ? KIVO_GID_FIRST : gid + 1;
        } while (gid != start);
        SLIB_ERR(ERR_NO_FREE_GID);
        return -1;
    });
}
