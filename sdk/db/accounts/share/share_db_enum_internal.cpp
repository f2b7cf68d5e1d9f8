/*
 * Enumerates the share store into a caller's string list. The entry point checks its arguments and
 * runs the optional start callback. It then walks the store with a cursor, pushing each name the
 * filter accepts, and runs the end callback once the walk is over. It returns the number of names
 * pushed, or -1.
 */
#include <cerrno>
#include <cstdlib>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/share.h>

namespace {

// A filter is required. Start and end must be both set or both absent, so that an end is present
// whenever a start ran.
bool callbacks_valid(const KIVOSHAREENUMCB *callbacks)
{
    return callbacks != nullptr && callbacks->filter != nullptr &&
           (callbacks->start == nullptr) == (callbacks->end == nullptr);
}

// Pushes the name of every share the filter includes; the count, or -1.
int walk(KIVOSHAREDB *db, SLIBSTRLIST **list, const KIVOSHAREENUMCB &callbacks, int mask)
{
    if (KIVOBDbCursorSetType(db->pShareDB, KIVO_BDB_CURSOR_FIRST) != 0)
        return -1;
    slib::Malloced<KIVOSHARE> share;
    int count = 0;
    for (;;) {
        // The record from the previous round goes to the cursor call through raw and is taken back
        // afterwards, so share owns whatever the call leaves there.
        KIVOSHARE *raw = share.release();
        const int rc = KIVOShareDBCursorGet(db, &raw);
        share.reset(raw);
        // Running off the end is reported as ERR_END_OF_DATA, which here means success with the
        // count so far; any other code fails the walk.
        if (rc != 0)
            return SLIBErrorGet() == ERR_END_OF_DATA ? count : -1;
        // The cursor is moved on before the filter runs, so a share the filter skips still
        // advances the walk.
        if (KIVOBDbCursorSetType(db->pShareDB, KIVO_BDB_CURSOR_NEXT) != 0)
            return -1;
        // A nonzero filter result means the share is left out.
        if (callbacks.filter(share.get(), mask) != 0)
            continue;
        if (SLIBSzListPush(list, share->szName) < 0) {
            SLIB_LOG_AT(LOG_WARNING, "SLIBSzListPush error. errno=%d/%m", errno);
            return -1;
        }
        ++count;
    }
}

} // namespace

extern "C" int KIVOShareDBEnumInternal(KIVOSHAREDB *db, SLIBSTRLIST **list, const KIVOSHAREENUMCB *callbacks,
                                       void *arg, int mask)
{
    if (db == nullptr || db->pShareDB == nullptr || list == nullptr || *list == nullptr ||
        !callbacks_valid(callbacks)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (callbacks->start != nullptr && callbacks->start(arg) != 0)
        return -1;
    // End runs whether or not the walk succeeded, so whatever start set up is always undone after
    // a successful start.
    const int count = walk(db, list, *callbacks, mask);
    if (callbacks->end != nullptr)
        callbacks->end(arg);
    return count;
}
