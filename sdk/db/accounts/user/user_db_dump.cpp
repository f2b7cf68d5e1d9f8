/*
 * Writes the user database out as four text files (passwd, shadow, a conf file of user misc lines
 * and an SMB file), each through an slib::Rewrite. The caller's KIVOUserDBDump opens every target,
 * writes the conf header, then walks the uid store and writes each local user's lines into the
 * files they belong to. Only when all of that succeeds are the files synced and installed over
 * their paths. The last step records sync times in the database. An open or write failure returns
 * -1 before commit, so no install is reached.
 */
#include <cerrno>
#include <cstdio>

#include <sdk/db.h>
#include <sdk/error.h>
#include <sdk/internal/rewrite.h>
#include <sdk/user.h>

#include "user_internal.h"

namespace {

using namespace slib::accounts::user;

// A target that cannot be opened because it does not exist yet is created through open_new with
// its TextFile mode. Any other failure, or a failed creation, logs the temporary name and stops at
// that file with -1.
int open_targets(slib::Rewrite (&files)[kTextFileCount])
{
    for (int i = 0; i < kTextFileCount; ++i) {
        const TextFile &t = text_file(i);
        int rc = files[i].open(t.path, t.temp);
        if (rc != 0 && files[i].open_errno() == ENOENT)
            rc = files[i].open_new(t.path, 0, 0, t.mode, t.temp);
        if (rc != 0) {
            SLIB_ERR(ERR_OPEN_FAILED);
            SLIB_LOG_AT(LOG_ERR, "fail to open file[%s]", t.temp);
            return -1;
        }
    }
    return 0;
}

int write_line(slib::Rewrite &file, const std::string &line)
{
    return file.write(line + "\n");
}

// The header is "#$" followed by kUidIndexName, "$", the current uid counter and "$", followed by
// a fixed format comment. For example, counter 1030 ends the first line in "$1030$". A missing
// counter fails the whole dump.
int write_header(KIVOUSERDB *db, slib::Rewrite &conf)
{
    int current = 0;
    if (get_current_uid(db->pPWDUID, current) != 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOBDbGet(pUserDb->pPWDUID) [#CURRENT_UID] failed. kivoerr=0x%04X", SLIBErrorGet());
        return -1;
    }
    char head[64];
    std::snprintf(head, sizeof head, "#$%s$%d$\n", kUidIndexName, current);
    return conf.write(head) != 0 ||
                   conf.write("# record user misc, format \"user_name:user_privilege:user_mail\"\n") != 0
               ? -1
               : 0;
}

// The lines of one local user. One without its passwd line is left out; one without its shadow
// line keeps its passwd line, so that no account is lost from /etc/passwd.
int write_user(KIVOUSERDB *db, const std::string &key, slib::Rewrite (&files)[kTextFileCount])
{
    std::string line;
    if (get_text(db->pPWDName, key, line) != 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOBDbGet(pUserDb->pPWDName) [%s] failed. kivoerr=0x%04X", key.c_str(), SLIBErrorGet());
        return 0;
    }
    // A missing passwd record only skips the user with 0, while a failed write returns -1 and ends
    // the dump.
    if (write_line(files[kPasswdFile], line) != 0)
        return -1;
    if (get_text(db->pPWDShadow, key, line) != 0)
        SLIB_LOG_AT(LOG_ERR, "KIVOBDbGet(pUserDb->pPWDShadow) [%s] failed. kivoerr=0x%04X", key.c_str(),
                    SLIBErrorGet());
    else if (write_line(files[kShadowFile], line) != 0)
        return -1;
    // The conf and SMB lines are optional: a failed read leaves them out, and only a failed write
    // stops the dump.
    if (get_text(db->pPWDKivoser, key, line) == 0 && write_line(files[kConfFile], line) != 0)
        return -1;
    if (get_text(db->pPWDSMB, key, line) == 0 && write_line(files[kSmbFile], line) != 0)
        return -1;
    return 0;
}

// The cursor yields each uid record's key and value (the user's upper-case key) from the first one
// onward. A result of 0 (end) or a negative one (error) is returned as is.
int write_users(KIVOUSERDB *db, slib::Rewrite (&files)[kTextFileCount])
{
    Cursor cursor(db->pPWDUID, KIVO_BDB_CURSOR_FIRST, true);
    std::string_view uid;
    std::string_view key;
    for (;;) {
        const int rc = cursor.next(uid, key);
        if (rc <= 0)
            return rc;
        // Keys holding a backslash are skipped, so only names without one reach the files.
        if (key.find('\\') != std::string_view::npos)
            continue;
        if (write_user(db, std::string(key), files) != 0)
            return -1;
    }
}

// All four files reach the disk before any of them replaces its original.
int commit(slib::Rewrite (&files)[kTextFileCount])
{
    // Every file is synced before any is installed. When a sync fails on a full disk, the error is
    // set to ERR_NO_SPACE.
    for (slib::Rewrite &file : files) {
        if (file.sync() != 0) {
            if (file.disk_full())
                SLIB_ERR(ERR_NO_SPACE);
            return -1;
        }
    }
    // Files are installed in index order, so a failed install leaves the ones before it already in
    // place.
    for (int i = 0; i < kTextFileCount; ++i) {
        if (files[i].install() != 0) {
            SLIB_LOG_AT(LOG_ERR, "rename %s file failed!", text_file(i).path);
            return -1;
        }
    }
    return 0;
}

} // namespace

// A null db fails with ERR_BAD_PARAMETER. The body then runs inside SLIB_NO_THROW with -1 as its
// fallback result.
extern "C" int KIVOUserDBDump(KIVOUSERDB *db)
{
    if (db == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        slib::Rewrite files[kTextFileCount];
        // The || chain keeps the order: the header is written into the conf file only after all
        // targets opened, and before any user line.
        if (open_targets(files) != 0 || write_header(db, files[kConfFile]) != 0 || write_users(db, files) != 0)
            return -1;
        if (commit(files) != 0)
            return -1;
        // the database must not be rebuilt for its own change
        return store_sync_times(*db);
    });
}
