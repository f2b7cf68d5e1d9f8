/*
 * Runs the migration that follows the flash write. When due, it opens up the photo thumbnail
 * folders; when any of three database flags is set, it starts the database script and runs
 * UpdatePhotoDatabase. It then runs the configuration steps. Only a failing configuration update
 * changes the result, to UPDT_ERR_CONFIG.
 */
#include <cstdlib>

#include <sdk/proc.h>

#include "run/run.h"

namespace {

constexpr const char *kPhotoPermissionsCommand =
    "/usr/bin/find /var/services/photo/ -type d -name @eaDir -exec /bin/chmod -R 777 \"{}\" \\;";
constexpr const char *kDatabaseScript = "/usr/kivo/etc/rc.d/S20pgsql.sh";

int OpenPhotoThumbnails()
{
    // Fixed command; its result does not matter to the run.
    (void)system(kPhotoPermissionsCommand);
    return 0;
}

// This step has no due flag, because PhotoDatabaseDue decides before it runs.
constexpr UpdtStep kUpdatePhotoDatabase = {"UpdatePhotoDatabase", nullptr, UpdatePhotoDatabase, UPDT_OK};

bool PhotoDatabaseDue()
{
    return UPDTState()->due.photoDb != 0 || UPDTState()->due.dropMediaDb != 0 || UPDTState()->due.dumpDatabases != 0;
}

void UpdatePhotoDatabases()
{
    if (SLIBProcExec(kDatabaseScript, "start", nullptr, nullptr, nullptr) != 0) {
        SLIBLog(LOG_ERR, "%s: %d: failed to start postgre database.", UPDT_SOURCE, __LINE__);
    }
    // Runs even when the database start failed; that failure is only logged.
    UPDTStepRun(kUpdatePhotoDatabase);
}

}  // namespace

extern "C" int UPDTRunPostFlashSteps(void)
{
    if (UPDTState()->due.photoPermissions) {
        OpenPhotoThumbnails();
    }
    if (PhotoDatabaseDue()) {
        UpdatePhotoDatabases();
    }
    return UPDTUpdateConfig() == -1 ? UPDT_ERR_CONFIG : UPDT_OK;
}
