/*
 * Finds an unused uid between KIVO_UID_FIRST and KIVO_UID_LAST. The search starts after the stored
 * current uid, or after the highest uid key when no counter exists, and probes the uid store
 * upward, wrapping from the last uid to the first. Each uid is visited at most once, and when all
 * are taken the error is ERR_NO_FREE_UID. The counter itself is not updated.
 */
#include <sdk/db.h>
#include <sdk/error.h>
#include <sdk/user.h>

#include "user_internal.h"

namespace {

using namespace slib::accounts::user;

// The uid after the last one handed out (or after the highest in use).
int first_candidate(KIVOUSERDB *db, int &uid)
{
    if (get_current_uid(db->pPWDUID, uid) == 0) {
        // After KIVO_UID_LAST the search wraps to KIVO_UID_FIRST.
        uid = uid < KIVO_UID_LAST ? uid + 1 : KIVO_UID_FIRST;
    } else if (SLIBErrorGet() == ERR_NOT_FOUND) {
        Cursor cursor(db->pPWDUID, KIVO_BDB_CURSOR_LAST, true);
        std::string_view key;
        std::string_view value;
        const int rc = cursor.next(key, value);
        // rc is 1 when the store has a last record and 0 when it is empty. An empty store starts
        // at KIVO_UID_FIRST, while a key that is not a whole number is a read error.
        if (rc < 0 || (rc == 1 && !parse_int(key, 0, uid))) {
            SLIB_ERR(ERR_STORE_READ);
            return -1;
        }
        uid = rc == 1 && uid < KIVO_UID_LAST ? uid + 1 : KIVO_UID_FIRST;
    } else {
        SLIB_ERR(ERR_STORE_READ);
        return -1;
    }
    // Any candidate not above KIVO_UID_FIRST, or past KIVO_UID_LAST, restarts at KIVO_UID_FIRST.
    // For example, a counter of 0 gives 1, which becomes KIVO_UID_FIRST.
    if (uid <= KIVO_UID_FIRST || uid > KIVO_UID_LAST)
        uid = KIVO_UID_FIRST;
    return 0;
}

// 1 when no user has the uid, 0 when one has, -1.
int uid_free(KIVOUSERDB *db, int uid)
{
    std::string name;
    if (get_text(db->pPWDUID, uid_key(uid), name) == 0)
        return 0;
    return SLIBErrorGet() == ERR_NOT_FOUND ? 1 : -1;
}

} // namespace

extern "C" int KIVOUserGetFreeUid(KIVOUSERDB *db)
{
    if (db == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        int start = 0;
        if (first_candidate(db, start) != 0)
            return -1;
        int uid = start;
        // The loop stops on returning to start, so a full range is scanned once. Starting at
        // KIVO_UID_LAST, the next probe is KIVO_UID_FIRST.
        do {
            const int free = uid_free(db, uid);
            if (free != 0)
                return free < 0 ? -1 : uid;
            uid = uid < KIVO_UID_LAST ? uid + 1 : KIVO_UID_FIRST;
        } while (uid != start);
        SLIB_ERR(ERR_NO_FREE_UID);
        return -1;
    });
}
