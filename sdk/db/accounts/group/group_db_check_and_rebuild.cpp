/*
 * Checks whether an open group handle still matches its files, and reopens it when it does not.
 * Store files are checked first; only when they need nothing are the text files' modification
 * times checked. A rebuild replaces the store files and marks the handle's stores deprecated; both
 * a rebuild and a reopen end by reopening into *db. Returns 0 when nothing was due, 1 after
 * reopening and -1 on failure.
 */
#include <sys/stat.h>

#include <cerrno>

#include <sdk/error.h>
#include <sdk/group.h>

#include "accounts_internal.h"
#include "group_internal.h"

namespace {

using namespace slib::accounts::group;

// failed means a check itself could not be made.
enum class Due { nothing, reopen, rebuild, failed };

// A store file that is missing or incomplete wants a rebuild; one replaced by another process a
// reopen.
Due store_files_due(KIVOGROUPDB *db)
{
    for (const StoreSlot &slot : kStores) {
        if (slib::accounts::store_file_incomplete(std::string(KIVO_GROUP_DB_PREFIX) + slot.suffix))
            return Due::rebuild;
        const int deprecated = KIVOBDbDeprecatedGet(db->*slot.store);
        if (deprecated < 0)
            return Due::failed;
        if (deprecated != 0)
            return Due::reopen;
    }
    return Due::nothing;
}

// A text file changed behind the stores' back (or never synced into them) wants a rebuild.
Due text_files_due(KIVOGROUPDB *db)
{
    struct stat group {};
    struct stat desc {};
    if (stat(KIVO_GROUP_PATH, &group) != 0 || stat(KIVO_GROUP_DESC_PATH, &desc) != 0) {
        slib::accounts::text_file_stat_failed(errno);
        return Due::failed;
    }
    if (KIVOBDbIsNeedToRebuild(db->pGRPName, static_cast<int>(group.st_mtime)) != 0 ||
        KIVOBDbIsNeedToRebuild(db->pGRPDesc, static_cast<int>(desc.st_mtime)) != 0)
        return Due::rebuild;
    return Due::nothing;
}

int rebuild(KIVOGROUPDB *db)
{
    if (KIVOGroupDBRebuild() != 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOGroupDBRebuild failed, kivoerr=0x%04X", SLIBErrorGet());
        return -1;
    }
    for (const StoreSlot &slot : kStores)
        KIVOBDbDeprecatedSet(db->*slot.store, 1);
    return 0;
}

} // namespace

extern "C" int KIVOGroupDBCheckAndRebuild(KIVOGROUPDB **db)
{
    return SLIB_NO_THROW(-1, [&] {
        if (db == nullptr || *db == nullptr) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        Due due = store_files_due(*db);
        if (due == Due::nothing)
            due = text_files_due(*db);
        if (due == Due::failed || (due == Due::rebuild && rebuild(*db) != 0))
            return -1;
        if (due == Due::nothing)
            return 0;
        // On success, KIVOGroupDBOpenFile closes the old handle and puts the new one in *db.
        return KIVOGroupDBOpenFile(db, KIVO_GROUP_DB_PREFIX) < 0 ? -1 : 1;
    });
}
