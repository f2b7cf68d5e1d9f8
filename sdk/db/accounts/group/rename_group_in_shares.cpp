/*
 * Renames a group in share access lists. Each share is read through the share database's cursor,
 * and its deny, read-write and read-only lists are rewritten by ReplaceGrpInString. Shares that
 * changed are kept as new copies. Only after the whole store has been read are they written back
 * with KIVOShareDBSet and dumped once. Any failure is logged and gives -1.
 */
#include <cstdlib>
#include <memory>
#include <vector>

#include <sdk/error.h>
#include <sdk/share.h>

#include "group_internal.h"

namespace slib::accounts::group {

namespace {

using Share = Malloced<KIVOSHARE>;

// The share with the group renamed in its three user lists; an empty pointer when no list names
// it. ok turns false when a list could not be rewritten.
Share renamed_share(const KIVOSHARE *share, const char *old_name, const char *new_name, bool &ok)
{
    char *KIVOSHARE::*lists[] = {&KIVOSHARE::szDenyList, &KIVOSHARE::szRWList, &KIVOSHARE::szROList};
    // changed starts as a shallow copy, and only the lists that change are pointed at new texts,
    // which texts frees when the function returns.
    KIVOSHARE changed = *share;
    std::vector<Malloced<char>> texts;
    for (char *KIVOSHARE::*list : lists) {
        char *out = nullptr;
        const int rc = ReplaceGrpInString(share->*list, &out, old_name, new_name);
        if (rc < 0) {
            SLIB_LOG_AT(LOG_ERR, "ReplaceGrpInString fail KIVOErr=[0x%04X]", SLIBErrorGet());
            ok = false;
            return nullptr;
        }
        // rc 1 means out is a new string. rc 0 means out points at the share's own list, which
        // must not be owned here.
        if (rc == 1) {
            texts.emplace_back(out);
            changed.*list = out;
        }
    }
    // A share whose lists do not name the group yields nothing to store.
    if (texts.empty())
        return nullptr;
    KIVOSHARE *copy = nullptr;
    // A failed allocation sets ok false, which stops collect.
    if (KIVOShareAlloc(&copy, &changed) != 0)
        ok = false;
    return Share(copy);
}

// Every share that names the group, read to the end of the store before any is changed.
bool collect(KIVOSHAREDB *db, const char *old_name, const char *new_name, std::vector<Share> &changed)
{
    Share current;
    for (;;) {
        // The previous share is passed to KIVOShareDBCursorGet, and whatever pointer it leaves is
        // owned by current again, whatever rc is.
        KIVOSHARE *share = current.release();
        const int rc = KIVOShareDBCursorGet(db, &share);
        current.reset(share);
        if (rc != 0)
            return SLIBErrorGet() == ERR_END_OF_DATA;
        bool ok = true;
        Share renamed = renamed_share(current.get(), old_name, new_name, ok);
        if (!ok)
            return false;
        if (renamed)
            changed.push_back(std::move(renamed));
    }
}

bool store(KIVOSHAREDB *db, const std::vector<Share> &changed)
{
    for (const Share &share : changed) {
        if (KIVOShareDBSet(db, share->szName, share.get()) != 0) {
            SLIB_LOG_AT(LOG_ERR, "KIVOShareDBSet failed. kivoerr=0x%04X", SLIBErrorGet());
            return false;
        }
    }
    // The dump runs once, and not at all when no share changed.
    if (!changed.empty() && KIVOShareDBDump(db) != 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOShareDBDump failed. kivoerr=0x%04X", SLIBErrorGet());
        return false;
    }
    return true;
}

} // namespace

int rename_group_in_shares(KIVOSHAREDB *shares, const char *old_name, const char *new_name)
{
    std::vector<Share> changed;
    // A null handle, meaning the share database failed to open, fails here.
    if (shares == nullptr || !collect(shares, old_name, new_name, changed) || !store(shares, changed)) {
        SLIB_LOG_AT(LOG_ERR, "Rename group in smb.conf failed.");
        return -1;
    }
    return 0;
}

} // namespace slib::accounts::group
