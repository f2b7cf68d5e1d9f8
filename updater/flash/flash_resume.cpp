// The flash sequence of a run after an interrupted one: the flash is made consistent from the
// record, never planned from what the interruption left (half of the directory may be new).
#include <vector>

#include "flash/flash.h"
#include "run/run.h"

namespace flash {
namespace {

constexpr const char *kCannot = "The interrupted flash update can neither be resumed nor restored";

// Sends the text both to the system log and to the updater's log.
void tell(const char *text)
{
    SLIBLog(LOG_ERR, "%s", text);
    UPDTLog(text);
}

// The recorded plan written again from the package: 0, 20 or afterWrite's code.
int write_again(const char *name, char *letter, bool single, const FlashRecord &record,
                const std::vector<FIS_DIR_ENTRY> &old, int (*afterWrite)(char *))
{
    UPDTSetPhase(letter, 'P', 60);
    int repartitioned = 0;
    // Single-device layouts write through msys_write_planned with the old directory and the
    // recorded repartition flag. FIS layouts write the plan rows that load_plan filled in. Any
    // nonzero result returns UPDT_ERR_PATCH before the after-patch step runs.
    const int written = single ? msys_write_planned(old.data(), int(old.size()), record.repartitioned, &repartitioned)
                               : patch_planned_rows();
    if (written != 0) {
        SLIB_LOG_AS(name, LOG_ERR, "fail to patch new binaries!!");
        return UPDT_ERR_PATCH;
    }
    return single ? msys_after_patch(letter, afterWrite) : after_patch(letter, afterWrite);
}

void restore(bool single, const FlashRecord &record, const std::vector<FIS_DIR_ENTRY> &old)
{
    // Rolls back to the old layout rebuilt from the record's old_ fields.
    if (single)
        msys_roll_back(old.data(), record.repartitioned);
    else
        roll_back_fis(old.data(), int(old.size()));
}

} // namespace

int resume_flash(char *letter, bool single, int (*afterWrite)(char *))
{
    const char *name = single ? "UPDTMSysUpdate" : "main";
    SLIB_LOG_AS(name, LOG_ERR, "%s found, the last flash update was interrupted", UPDT_FLASH_RECORD);
    UPDTSetPhase(letter, 'P', 10);
    const std::optional<FlashRecord> record = read_record();
    // A record that can't be read, or that doesn't match this run's layout and plan, stops here.
    // The record and the backup are left in place.
    if (!record || !load_plan(*record, single)) {
        SLIB_LOG_AS(name, LOG_ERR, "%s is not readable, keep it and %s", UPDT_FLASH_RECORD, UPDT_BACKUP_DIR);
        tell(kCannot);
        return UPDT_ERR_PATCH;
    }
    // Adopted after load_plan succeeds, so record_row_done marks rows in this record.
    adopt_record(*record);
    UPDTSetPhase(letter, 'P', 20);
    const std::vector<FIS_DIR_ENTRY> old = old_listing(*record);
    const bool restorable = backup_complete(*record);
    // With the same package, the recorded plan is written again. A restore follows only if that
    // returns UPDT_ERR_PATCH or UPDT_ERR_CONFIG and a whole backup exists.
    if (same_package(*record)) {
        tell("Resume the interrupted flash update...");
        const int code = write_again(name, letter, single, *record, old, afterWrite);
        if ((code == UPDT_ERR_PATCH || code == UPDT_ERR_CONFIG) && restorable)
            restore(single, *record, old);
        return code;
    }
    // A different package can't be resumed, and without a whole backup nothing more is tried.
    if (!restorable) {
        SLIB_LOG_AS(name, LOG_ERR, "no whole %s to restore from", UPDT_BACKUP_DIR);
        tell(kCannot);
        return UPDT_ERR_PATCH;
    }
    tell("Restore the flash from the backup of the interrupted update...");
    UPDTSetPhase(letter, 'P', 60);
    restore(single, *record, old);
    // Even after a restore the result is UPDT_ERR_PATCH, because the package was not installed.
    return UPDT_ERR_PATCH;
}

} // namespace flash
