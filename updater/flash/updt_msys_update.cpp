/*
 * Runs a full single-device update: it reads the layout and resumes an unfinished flash if a
 * record is present. Otherwise it plans, backs up, writes and runs the after-write step. Once
 * writing starts, any failure outside a group update is rolled back using the repartitioned flag
 * the write left behind. Both the resume and write paths end in finish, which moves the package
 * archive and removes the backup directory; earlier failures return without it. UPDTMSysUpdate
 * uses the config update as its after-write step.
 */
#include <sdk/internal/toolkit.h>

#include "flash/flash.h"
#include "run/run.h"

namespace {

constexpr const char *kName = "UPDTMSysUpdate";

int UpdateConfig(char *)
{
    // Only -1 from UPDTUpdateConfig counts as a failure; any other result counts as success.
    return UPDTUpdateConfig() == -1 ? UPDT_ERR_CONFIG : UPDT_OK;
}

/* Write and what follows it: 0, 17 or 20, the write's state in repartitioned. */
int write_and_migrate(char *letter, const FIS_DIR_ENTRY *records, int &repartitioned,
                      int (*afterWrite)(char *))
{
    UPDTSetPhase(letter, 'P', 60);
    // repartitioned is written through the pointer, so update still sees it when this returns an
    // error.
    if (UPDTMSysDoPatch(records, UPDT_MSYS_PARTITIONS, &repartitioned) != 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to patch new binaries!!");
        return UPDT_ERR_PATCH;
    }
    return flash::msys_after_patch(letter, afterWrite);
}

} // namespace

namespace flash {

int msys_after_patch(char *letter, int (*afterWrite)(char *))
{
    SLIB_LOG_AS(kName, LOG_ERR, "Turn on the reinstall library flag...!!");
    UPDTSetPhase(letter, 'P', 100);
    UPDTSetPhase(letter, 'C', 0);
    // A group update skips the after-write step, and a failure code from that step returns before
    // the completion phases are set.
    if (!UPDTState()->groupUpdate && afterWrite != nullptr) {
        if (const int code = afterWrite(letter); code != UPDT_OK) {
            return code;
        }
    }
    UPDTSetPhase(letter, 'C', 100);
    UPDTSetPhase(letter, 'R', 0);
    SLIBLog(LOG_ERR, "%s", UPDT_MSG_COMPLETED);
    UPDTLog(UPDT_MSG_COMPLETED);
    return UPDT_OK;
}

void msys_roll_back(const FIS_DIR_ENTRY *records, int repartitioned)
{
    // A failed roll back is only logged.
    if (UPDTMSysRollBack(records, UPDT_MSYS_PARTITIONS, repartitioned) != 0)
        SLIBLog(LOG_ERR, "%s: UPDTRollBack() fail", kName);
    SLIB_LOG_AS(kName, LOG_ERR, "Turn on the reinstall library flag...!!");
}

} // namespace flash

namespace {

/* Copies "hda1.tgz" away and drops "b@ckup" (kept while "fl@shing" is there). */
int finish(int code)
{
    UPDTMovePackageArchive(kName);
    UPDTRemoveBackupDir();
    return code;
}

int update(char *letter, int (*afterWrite)(char *))
{
    UPDTSetPhase(letter, 'P', 0);
    FIS_DIR_ENTRY records[UPDT_MSYS_PARTITIONS] = {};
    if (UPDTMSysGetPartitionInfo(records) < 0)
        return UPDT_ERR_PART_INFO;
    UPDTLogPartitionListing(records, UPDT_MSYS_PARTITIONS);
    if (flash::record_present()) {
        // A resume still goes through finish, and an exception during it becomes UPDT_ERR_PATCH.
        return finish(SLIB_NO_THROW(int(UPDT_ERR_PATCH), [&] { return flash::resume_flash(letter, true, afterWrite); }));
    }
    UPDTSetPhase(letter, 'P', 10);
    if (UPDTMSysInitPatchInfo(records, UPDT_MSYS_PARTITIONS) != 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to initialize patch info ");
        return UPDT_ERR_PATCH_INFO;
    }
    UPDTSetPhase(letter, 'P', 20);
    if (!UPDTState()->groupUpdate && UPDTBackupOldPartition(records, UPDT_MSYS_PARTITIONS) != 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to backup old patch info ");
        return UPDT_ERR_BACKUP;
    }
    // From the first write on, every failure, an exception included, is rolled back.
    int repartitioned = 0;
    const int code = SLIB_NO_THROW(int(UPDT_ERR_PATCH), [&] {
        return write_and_migrate(letter, records, repartitioned, afterWrite);
    });
    if (code != UPDT_OK && !UPDTState()->groupUpdate)
        flash::msys_roll_back(records, repartitioned);
    return finish(code);
}

} // namespace

extern "C" int UPDTMSysUpdateThen(char *letter, int (*afterWrite)(char *letter))
{
    char own_letter = 'P';
    char *phase = letter != nullptr ? letter : &own_letter;
    const int code = SLIB_NO_THROW(int(UPDT_ERR_PATCH), [&] { return update(phase, afterWrite); });
    // Negative codes are folded into UPDT_ERR_PATCH; positive codes are returned unchanged.
    return code < 0 ? UPDT_ERR_PATCH : code;
}

extern "C" int UPDTMSysUpdate(char *letter)
{
    return UPDTMSysUpdateThen(letter, UpdateConfig);
}
