/*
 * Runs the photo database migrations that the updater state marks as due. Each is a psql or dropdb
 * command run under su as admin: altering two photo tables, adding the video comment and
 * description tables, and dropping the mediaserver database. If due, the databases on the state's
 * volume are dumped, and the indexer then runs over all of them. No command's result is checked,
 * and UpdatePhotoDatabase returns 0 either way.
 */
#include <string>

#include <sdk/internal/toolkit.h>

#include "run/run.h"

namespace {

constexpr const char *kPsqlPhoto = "/usr/kivo/pgsql/bin/psql photo -c ";

// Runs a fixed database command as the database owner; its result does not matter.
void RunAsAdmin(const std::string &command)
{
    // su -l hands the command to admin's login shell, so the single-quoted SQL reaches psql as one
    // -c argument.
    const char *const argv[] = {"/bin/su", "-l", "admin", "-c", command.c_str(), nullptr};
    (void)UPDTExecuteArgv(argv);
}

void AlterPhotoTables()
{
    RunAsAdmin(std::string(kPsqlPhoto) + "'ALTER TABLE photo_image ALTER timetaken TYPE varchar(64)'");
    RunAsAdmin(std::string(kPsqlPhoto) + "'ALTER TABLE photo_user ADD COLUMN admin bool DEFAULT false'");
}

void AddVideoTables()
{
    SLIBLog(LOG_ERR, "Update photo db to add video tables");
    RunAsAdmin(std::string(kPsqlPhoto) +
               "'CREATE TABLE video_comment(id serial NOT NULL,path text NOT NULL,name varchar(100),"
               "email varchar(128),\"comment\" text,date timestamp,updated char(1),"
               "CONSTRAINT video_comment_pkey PRIMARY KEY (id)) WITH OIDS;"
               "ALTER TABLE video_comment OWNER TO admin;'");
    RunAsAdmin(std::string(kPsqlPhoto) +
               "'CREATE TABLE video_desc(id serial NOT NULL,path text NOT NULL, title text, description text,"
               "updated char(1),CONSTRAINT video_pkey PRIMARY KEY (id),CONSTRAINT video_path_key UNIQUE (path)) "
               "WITH OIDS;ALTER TABLE video_desc OWNER TO admin;'");
}

}  // namespace

extern "C" int UpdatePhotoDatabase(void)
{
    SLIB_NO_THROW(0, [] {
        const UPDT_DUE_FLAGS &due = UPDTState()->due;
        // Each bit is tested on its own, so both steps run when both bits are set.
        if (due.photoDb & UPDT_PHOTO_BIT1) {
            AlterPhotoTables();
        }
        if (due.photoDb & UPDT_PHOTO_BIT2) {
            AddVideoTables();
        }
        if (due.dropMediaDb) {
            RunAsAdmin("/usr/kivo/pgsql/bin/dropdb mediaserver");
        }
        if (due.dumpDatabases) {
            UPDTDumpDatabases(UPDTState()->volume);
        }
        // The reindex runs on every call, even when no step was due.
        const char *const index[] = {"/usr/kivo/bin/kivoindex", "-R", "all", nullptr};
        (void)UPDTExecuteArgv(index);
        return 0;
    });
    return 0;
}
