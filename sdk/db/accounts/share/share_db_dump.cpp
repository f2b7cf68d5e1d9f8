/*
 * Rewrites smb.conf from the share store. A cursor walks the records, each becomes section text,
 * and the text goes into a Rewrite opened on smb.conf and its temporary path, which is then synced
 * and installed. Keys starting with '#' are the store's own records: only those naming a reserved
 * section (type 1) are written, from their stored line lists. Every other key is unpacked as a
 * share. Afterwards the store's sync time is set to the new file's modification time, so a rebuild
 * check sees the store as current.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <sdk/error.h>
#include <sdk/share.h>
#include <sdk/strlist.h>
#include <sdk/internal/rewrite.h>

#include "share_internal.h"

namespace {

// One record of the store as the cursor returns it.
struct Record {
    void *key = nullptr;
    int key_len = 0;
    void *value = nullptr;
    int value_len = 0;
    ~Record()
    {
        std::free(key);
        std::free(value);
    }
};

int cursor_set(KIVOBDB *store, int type)
{
    if (KIVOBDbCursorSetType(store, type) == 0)
        return 0;
    SLIB_LOG_AT(LOG_ERR, "KIVOBDbCursorSetType() failed, kivoerr=0x%04X", SLIBErrorGet());
    return -1;
}

int reserved_section_dump(const Record &record, const std::string &key, std::string &text)
{
    slib::Malloced<SLIBSTRLIST> list(KIVOListDBUnpack(record.value, record.value_len));
    // A failed unpack gives a null list.
    if (!list) {
        SLIB_LOG_AT(LOG_ERR, "errno=%d KIVOListDBUnpack() failed!!", errno);
        return -1;
    }
    if (slib::share::reserved_section_text(*list, text) != 0) {
        SLIB_LOG_AT(LOG_ERR, "ReservedSectionDump() failed! key=%s, kivoerr=0x%04X", key.c_str(), SLIBErrorGet());
        return -1;
    }
    return 0;
}

int general_section_dump(const Record &record, const std::string &key, std::string &text)
{
    KIVOSHARE *raw = nullptr;
    const int rc = KIVOShareDBUnPack(record.value, record.value_len, &raw);
    // Wrapped before rc is checked, so raw is owned whatever the outcome.
    slib::Malloced<KIVOSHARE> share(raw);
    if (rc != 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOShareDBUnPack() failed!! kivoerr=0x%04X", SLIBErrorGet());
    } else if (slib::share::general_section_text(*share, text) == 0) {
        return 0;
    }
    // Reached on either failure: an unpack error or a rendering error.
    SLIB_LOG_AT(LOG_ERR, "GeneralSectionDump() failed!! key=%s, kivoerr=0x%04X", key.c_str(), SLIBErrorGet());
    return -1;
}

// The text of one record: a section, or nothing for the store's own records.
int record_text(const Record &record, std::string &text)
{
    text.clear();
    // A missing key is skipped with a warning rather than failing the dump.
    if (record.key == nullptr || record.key_len <= 0) {
        SLIB_LOG_AT(LOG_WARNING, "KIVOBDbCursorGet() get a NULL key!");
        return 0;
    }
    std::string key(static_cast<const char *>(record.key), static_cast<size_t>(record.key_len));
    // The key is cut at its first NUL, so "#x\0" gives "#x".
    if (const size_t nul = key.find('\0'); nul != std::string::npos)
        key.resize(nul);
    // An empty key, or one not starting with '#', is a share record.
    if (key.empty() || key.front() != '#')
        return general_section_dump(record, key, text);
    // The '#' is skipped to test the name; any other '#' record leaves text empty.
    if (KIVOShareSectionTypeGet(key.c_str() + 1) == 1)
        return reserved_section_dump(record, key, text);
    return 0;
}

// Every section of the store into the new file, in key order.
int write_sections(KIVOBDB *store, slib::Rewrite &conf)
{
    if (cursor_set(store, KIVO_BDB_CURSOR_FIRST) != 0)
        return -1;
    Record record;
    std::string text;
    while (KIVOBDbCursorGet(store, 0, &record.key, &record.key_len, &record.value, &record.value_len) == 0) {
        if (cursor_set(store, KIVO_BDB_CURSOR_NEXT) != 0 || record_text(record, text) != 0 ||
            conf.write(text) != 0)
            return -1;
    }
    // The loop stops on any read failure, and only the end of the data counts as success.
    return SLIBErrorGet() == ERR_END_OF_DATA ? 0 : -1;
}

int open_conf(slib::Rewrite &conf)
{
    if (conf.open(KIVO_SMB_CONF_PATH, KIVO_SMB_CONF_TMP_PATH) == 0)
        return 0;
    // A missing smb.conf is created new with mode 0644; any other open error fails.
    if (conf.open_errno() == ENOENT && conf.open_new(KIVO_SMB_CONF_PATH, 0, 0, 0644, KIVO_SMB_CONF_TMP_PATH) == 0)
        return 0;
    SLIB_ERR(ERR_OPEN_FAILED);
    return -1;
}

// The store is as current as the file just written.
void record_sync_time(KIVOBDB *store)
{
    struct stat st {};
    if (stat(KIVO_SMB_CONF_PATH, &st) != 0) {
        SLIB_LOG_AT(LOG_ERR, "stat() [%s] failed, errno=%d/%m", KIVO_SMB_CONF_PATH, errno);
    } else if (KIVOBDbConfSyncTimeSet(store, static_cast<int>(st.st_mtime)) != 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOBDbConfSyncTimeSet() failed!! kivoerr=0x%04X", SLIBErrorGet());
    } else {
        return;
    }
    // Logged for either failure; the dump itself is not failed by it.
    SLIB_LOG_AT(LOG_ERR, "ShareDbConfSyncTimeSet() failed! kivoerr=0x%04X", SLIBErrorGet());
}

} // namespace

extern "C" int KIVOShareDBDump(KIVOSHAREDB *db)
{
    if (db == nullptr || db->pShareDB == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        slib::Rewrite conf;
        if (open_conf(conf) != 0 || write_sections(db->pShareDB, conf) != 0)
            return -1;
        // Flushed before install, so the installed file holds every section written.
        if (conf.sync() != 0) {
            SLIB_LOG_AT(LOG_ERR, "fflush failed!! errno=%d/%m", errno);
            return -1;
        }
        if (conf.install() != 0)
            return -1;
        // The file is already installed, so a failed sync-time update only leaves the store
        // looking outdated to KIVOShareDBCheckAndRebuild, which would then rebuild it.
        record_sync_time(db->pShareDB);
        return 0;
    });
}
