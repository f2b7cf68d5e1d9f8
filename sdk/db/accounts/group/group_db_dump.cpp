/*
 * Writes the stores back out to the group file and the description file. compose walks the id
 * store from its first record. It puts an index line with the gid counter first, then each local
 * group's name-store record and, where one exists, its description line. Each text goes to a
 * temporary file through slib::Rewrite, is written and synced, and is then renamed over the real
 * file. Last, the new files' modification times are recorded, so the stores' recorded times match
 * the files just written.
 */
#include <cerrno>
#include <string>

#include <sdk/error.h>
#include <sdk/group.h>
#include <sdk/internal/rewrite.h>

#include "accounts_internal.h"
#include "group_internal.h"

namespace {

using namespace slib::accounts::group;

constexpr const char kGroupTemp[] = "/etc/group_tmp";
constexpr const char kDescTemp[] = "/etc/group_desc.tmp";

// Both texts are built in memory before any file is opened.
struct Texts {
    std::string group;
    std::string desc;
};

// One local group's lines, looked up by the upper-case name the id store gives.
int add_group(KIVOGROUPDB *db, const std::string &key, Texts &texts)
{
    std::string record;
    if (store_get(db->pGRPName, key, record) != 0) {
        SLIB_LOG_AT(LOG_ERR, "SzSLIBSzHashGetValue(%s) failed", key.c_str());
        SLIB_ERR(ERR_NOT_FOUND);
        return -1;
    }
    texts.group += record + '\n';
    std::string description;
    // A missing description is allowed; a missing group record or any other store error fails.
    if (store_get(db->pGRPDesc, key, description) == 0)
        texts.desc += description + '\n';
    else if (SLIBErrorGet() != ERR_NOT_FOUND)
        return -1;
    return 0;
}

// Both files' contents, groups in ascending gid order after the index line.
int compose(KIVOGROUPDB *db, Texts &texts)
{
    int current = 0;
    if (slib::accounts::id_counter_get(db->pGRPGID, kCurrentGid, current) != 0)
        return -1;
    // A counter of 1005 gives the line #$_@GID__INDEX@_$1005$.
    texts.group = "#$_@GID__INDEX@_$" + std::to_string(current) + "$\n";
    CursorRecord record;
    int rc = KIVOBDbCursorSetType(db->pGRPGID, KIVO_BDB_CURSOR_FIRST);
    while (rc == 0 && (rc = record.next(db->pGRPGID, 1)) == 0) {
        // Once the first record is read, the cursor is switched to step forward for the rest.
        KIVOBDbCursorSetType(db->pGRPGID, KIVO_BDB_CURSOR_NEXT);
        const std::string name = record.value();
        // Names with a backslash are domain groups and stay out of the files.
        if (name.find('\\') == std::string::npos)
            rc = add_group(db, name, texts);
    }
    KIVOBDbCursorSetType(db->pGRPGID, KIVO_BDB_CURSOR_NEXT);
    // Reaching the end of the id store is the normal end of the walk.
    return rc == 0 || SLIBErrorGet() == ERR_END_OF_DATA ? 0 : -1;
}

// A missing file is made as root's, readable by all.
int open_rewrite(slib::Rewrite &rewrite, const char *path, const char *temp)
{
    if (rewrite.open(path, temp) == 0)
        return 0;
    // open_errno tells why the first open failed; only a missing file is created.
    if (rewrite.open_errno() == ENOENT && rewrite.open_new(path, 0, 0, 0644, temp) == 0)
        return 0;
    SLIB_LOG_AT(LOG_ERR, "Fail to open file[%s]", temp);
    SLIB_ERR(ERR_OPEN_FAILED);
    return -1;
}

int write_synced(slib::Rewrite &rewrite, const std::string &text)
{
    if (rewrite.write(text) == 0 && rewrite.sync() == 0)
        return 0;
    const int err = errno;
    SLIB_LOG_AT(LOG_ERR, "fflush() failed!! errno=%d/%m", err);
    // A full disk is reported as ERR_NO_SPACE; other failures are only logged here.
    if (rewrite.disk_full())
        SLIB_ERR(ERR_NO_SPACE);
    return -1;
}

int install(slib::Rewrite &rewrite, const char *temp, const char *path)
{
    if (rewrite.install() == 0)
        return 0;
    const int err = errno;
    SLIB_LOG_AT(LOG_ERR, "Rename [%s]->[%s] fail, errno=%d/%m", temp, path, err);
    SLIB_LOG_AT(LOG_ERR, "GROUPIRenameTempFiles() failed!! errno=%d/%m", err);
    return -1;
}

} // namespace

// Both files are synced before either is renamed, so a failure leaves both as they were.
extern "C" int KIVOGroupDBDump(KIVOGROUPDB *db)
{
    return SLIB_NO_THROW(-1, [&] {
        if (db == nullptr || db->pGRPName == nullptr || db->pGRPGID == nullptr || db->pGRPDesc == nullptr) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        Texts texts;
        if (compose(db, texts) != 0)
            return -1;
        slib::Rewrite group;
        slib::Rewrite desc;
        if (open_rewrite(group, KIVO_GROUP_PATH, kGroupTemp) != 0 ||
            open_rewrite(desc, KIVO_GROUP_DESC_PATH, kDescTemp) != 0)
            return -1;
        if (write_synced(group, texts.group) != 0 || write_synced(desc, texts.desc) != 0)
            return -1;
        if (install(group, kGroupTemp, KIVO_GROUP_PATH) != 0 || install(desc, kDescTemp, KIVO_GROUP_DESC_PATH) != 0)
            return -1;
        if (GroupDbConfSyncTimeSet(db, nullptr, nullptr) != 0) {
            SLIB_LOG_AT(LOG_ERR, "GroupDbConfSyncTimeSet() failed! kivoerr=0x%04X", SLIBErrorGet());
            return -1;
        }
        return 0;
    });
}
