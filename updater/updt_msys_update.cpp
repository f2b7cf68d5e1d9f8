
/*
 * Runs the MSys firmware update as a chain of progress phases: it reads and logs the partition
 * records, prepares patch info, backs up the old partitions, then flashes and updates the config,
 * rolling back when either of those two steps fails. set_progress reports each step and also
 * stores the phase letter in the caller's char, so afterwards the caller sees the last phase
 * reached. gblGroupUpdate skips the backup, the config update and the rollback. The entry point
 * runs everything inside flash::guarded and turns a negative result into UPDT_ERR_PATCH.
 */
#include "flash_internal.h"
#include "updater.h"

namespace {

constexpr const char *fn = "UPDTMSysUpdate";

// Stores the phase before reporting it, so *letter always holds the phase most recently reported;
// letter must not be null, which the entry point makes sure of.
void set_progress(char *letter, char phase, int value)
{
    *letter = phase;
    UPDTSetProgress(phase, value);
}

/* Flash and migration; 0, 17 or 20. Rolls back what it changed on failure. */
int patch_and_migrate(char *letter, const FIS_DIR_ENTRY *records)
{
    set_progress(letter, 'P', 60);
    // Starts at 0 and is passed by address to the patch step; whatever value it holds afterwards
    // goes to the rollback.
    int repartitioned = 0;
    int code = UPDT_OK;
    if (UPDTMSysDoPatch(records, UPDT_MSYS_PARTITIONS, &repartitioned) != 0) {
        SLIBLog(LOG_ERR, "%s(%d): fail to patch new binaries!!", fn, __LINE__);
        code = UPDT_ERR_PATCH;
    } else {
        SLIBLog(LOG_ERR, "%s(%d): Turn on the reinstall library flag...!!", fn, __LINE__);
        set_progress(letter, 'P', 100);
        set_progress(letter, 'C', 0);
        // In a group update the config step is skipped entirely and counts as success.
        if (!gblGroupUpdate && UPDTUpdateConfig() == -1) {
            code = UPDT_ERR_CONFIG;
        } else {
            set_progress(letter, 'C', 100);
            set_progress(letter, 'R', 0);
            SLIBLog(LOG_ERR, "%s", UPDT_MSG_COMPLETED);
            UPDTLog(UPDT_MSG_COMPLETED);
            // Success returns here and never reaches the rollback below.
            return UPDT_OK;
        }
    }
    // Reached only on a patch or config failure; in a group update nothing is rolled back and only
    // the error code is returned.
    if (!gblGroupUpdate) {
        if (UPDTMSysRollBack(records, UPDT_MSYS_PARTITIONS, repartitioned) != 0)
            SLIBLog(LOG_ERR, "%s: UPDTRollBack() fail", fn);
        SLIBLog(LOG_ERR, "%s(%d): Turn on the reinstall library flag...!!", fn, __LINE__);
    }
    return code;
}

int update(char *letter)
{
    set_progress(letter, 'P', 0);
    // Zero-initialized, so any entry the partition reader does not fill stays all zero.
    FIS_DIR_ENTRY records[UPDT_MSYS_PARTITIONS] = {};
    if (UPDTMSysGetPartitionInfo(records) < 0)
        return UPDT_ERR_PART_INFO;
    UPDTLogPartitionListing(records, UPDT_MSYS_PARTITIONS);
    set_progress(letter, 'P', 10);
    if (UPDTMSysInitPatchInfo(records, UPDT_MSYS_PARTITIONS) != 0) {
        SLIBLog(LOG_ERR, "%s(%d): fail to initialize patch info ", fn, __LINE__);
        return UPDT_ERR_PATCH_INFO;
    }
    set_progress(letter, 'P', 20);
    // A failure here returns before anything is patched, and also skips the archive move and
    // backup removal below.
    if (!gblGroupUpdate && UPDTBackupOldPartition(records, UPDT_MSYS_PARTITIONS) != 0) {
        SLIBLog(LOG_ERR, "%s(%d): fail to backup old patch info ", fn, __LINE__);
        return UPDT_ERR_BACKUP;
    }
    // Once patching has been tried, the archive move and backup removal run whether it succeeded
    // or not, and after any rollback.
    const int code = patch_and_migrate(letter, records);
    UPDTMovePackageArchive(fn);
    UPDTRemoveBackupDir();
    return code;
}

} // namespace

extern "C" int UPDTMSysUpdate(char *letter)
{
    // Used when the caller passes no letter, so set_progress always has somewhere to write.
    char own_letter = 'P';
    char *phase = letter != nullptr ? letter : &own_letter;
    const int code = flash::guarded([&] { return update(phase); });
    // A negative result from the guarded run is reported as a patch failure; every other code
    // passes through unchanged.
    return code < 0 ? UPDT_ERR_PATCH : code;
}
