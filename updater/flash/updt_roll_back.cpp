/*
 * Undoes a FIS patch for each plan row marked for update, using the old listing. Each row's
 * partition is moved back to its old base and size, unlocked, erased, refilled from its backup
 * copy with dd and given its old FIS entry back. A record is begun unless one is already present,
 * and it is ended only when every row succeeds.
 */
#include <sdk/mtd.h>

#include "flash/flash.h"
#include "run/run.h"

namespace {

constexpr const char *kName = "UPDTRollBack";
// Block size passed to dd for the restore.
constexpr unsigned restore_block = 131072;

/* Puts back the old place, bytes and FIS entry of one planned row. */
bool restore_row(int index, const FIS_DIR_ENTRY *listing, int count)
{
    const UPDT_PATCH_INFO &row = UPDTPlanRows()[index];
    // The old extent comes from the listing, looked up by the row's partition name.
    const int idx = GetIdxByName(row.part, listing, count);
    if (idx < 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "get idx of partition %d [%s] fail", index, row.part);
        return false;
    }
    const FIS_DIR_ENTRY &old = listing[idx];
    const char *device = SzUPDTGetDeviceByName(row.part);
    if (device == nullptr) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to get device path");
        return false;
    }
    // The size change comes first so that the erase and the write cover the old extent, not the
    // planned one.
    if (KIVOMTDModifyPartitionSize(device, old.flash_base, old.size) != 0) {
        SLIBLog(LOG_ERR, "%s: KIVOMTDModifyPartitionSize() fail", kName);
        return false;
    }
    if (KIVOMTDUnlockPartition(device) != 0) {
        SLIBLog(LOG_ERR, "%s: unlock [%s] fail", kName, device);
        return false;
    }
    UPDT_LOG_AT_AS(kName, LOG_ERR, "KIVOMTDErasePartition(%s)...", device);
    if (KIVOMTDErasePartition(device) != 0) {
        SLIBLog(LOG_ERR, "%s: KIVOMTDErasePartition() fail", kName);
        return false;
    }
    const std::string name(flash::fis_name(old));
    // The copy is found by the old record's name, which is also the name whose FIS entry is reset.
    const std::string copy = flash::backup_path(name);
    SLIB_LOG_AS(kName, LOG_ERR, "command=[%s]", flash::dd_text(copy, device, restore_block).c_str());
    if (flash::run_dd(copy, device, restore_block) != 0)
        return false;
    if (flash::set_fis_entry(name, old.flash_base, old.size, old.data_length) != 0) {
        SLIBLog(LOG_ERR, "%s: KIVOMTDModifyFISEntry() fail", kName);
        return false;
    }
    return true;
}

int restore_all(const FIS_DIR_ENTRY *listing, int count)
{
    // Restoring erases too: a power loss on the way must leave the record for the next run.
    if (!flash::record_present() && !flash::begin_record(kName, listing, count, false, false))
        return -1;
    for (int i = 0; i < UPDTState()->nPatchInfo; ++i) {
        if (UPDTPlanRows()[i].fneedupdate == 0) {
            SLIBLog(LOG_ERR, "%s: skip recoverying [%s]", kName, UPDTPlanRows()[i].part);
            continue;
        }
        // The first failing row returns before end_record, so the record stays for the next run.
        if (!restore_row(i, listing, count))
            return -1;
    }
    flash::end_record(kName);
    return 0;
}

} // namespace

extern "C" int UPDTRollBack(const FIS_DIR_ENTRY *listing, int count)
{
    if (listing == nullptr || count <= 0) {
        SLIB_LOG_FN(LOG_ERR, "parameter error ");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] { return restore_all(listing, count); });
}
