/*
 * Writes each planned partition image that is due to its MTD device: patch_all resizes the layout
 * when needed and checks that the images fit, then patch_row resizes each due row's partition,
 * tries the write up to UPDT_PATCH_TRIES times and records the result in the FIS directory. Rows
 * come from gPatchInfo and gnPatchInfo, not from the listing passed in. Progress counts bytes,
 * each byte once written and once read back, and is reset to the row's start before each attempt
 * so retries do not inflate it. The first row that fails stops the rest.
 */
#include <sdk/mtd.h>

#include "flash_internal.h"
#include "updater.h"

namespace {

/* Bytes written and read back for the rows before row (each byte twice). */
uint64_t bytes_before(int row)
{
    // Example: rows 0 and 1 due with datalen 100 and 300 give bytes_before(2) = 800; a row not due
    // adds nothing.
    uint64_t bytes = 0;
    for (int i = 0; i < row; ++i) {
        if (gPatchInfo[i].fneedupdate == 1)
            bytes += 2 * uint64_t(gPatchInfo[i].datalen);
    }
    return bytes;
}

/* One try: unlock, erase, write, read back. */
bool try_write(const UPDT_PATCH_INFO &row, const char *device, int attempt)
{
    static constexpr const char *fn = "UPDTDoPatch";
    if (KIVOMTDUnlockPartition(device) != 0) {
        SLIBLog(LOG_ERR, "%s: unlock [%s] fail", fn, device);
        return false;
    }
    // The attempt number is zero-based, so the first try logs 0 against the total.
    SLIBLog(LOG_ERR, "%s:%d(%s) Try to Erase MTD Partition(%s), [%d/%d]...", UPDT_SOURCE, __LINE__, fn, device,
            attempt, int(UPDT_PATCH_TRIES));
    if (KIVOMTDErasePartition(device) != 0) {
        SLIBLog(LOG_ERR, "%s: KIVOMTDErasePartition() fail", fn);
        return false;
    }
    const std::string source = flash::work_path(row.file);
    SLIBLog(LOG_ERR, "%s:%d(%s) Try to Write MTD Partition(%s), [%d/%d]...", UPDT_SOURCE, __LINE__, fn, device,
            attempt, int(UPDT_PATCH_TRIES));
    // Any failed step returns false, and the next attempt begins again with the unlock and erase.
    if (UPDTCopyFile(source.c_str(), device, row.datalen, UPDT_WRITE_CHUNK) != 0)
        return false;
    SLIBLog(LOG_ERR, "%s:%d(%s) Try to Verify MTD Partition(%s), [%d/%d]...", UPDT_SOURCE, __LINE__, fn, device,
            attempt, int(UPDT_PATCH_TRIES));
    return UPDTVerifyFile(source.c_str(), device, row.datalen, UPDT_VERIFY_CHUNK) == 0;
}

bool patch_row(int index)
{
    static constexpr const char *fn = "UPDTDoPatch";
    const UPDT_PATCH_INFO &row = gPatchInfo[index];
    const char *device = SzUPDTGetDeviceByName(row.part);
    if (device == nullptr) {
        SLIBLog(LOG_ERR, "%s(%d): fail to get device path", fn, __LINE__);
        return false;
    }
    // The partition gets its planned start and size once per row, before any attempt.
    if (KIVOMTDModifyPartitionSize(device, row.start, row.size) != 0) {
        SLIBLog(LOG_ERR, "%s: KIVOMTDModifyPartitionSize() fail", fn);
        return false;
    }
    bool written = false;
    for (int attempt = 0; attempt < UPDT_PATCH_TRIES && !written; ++attempt) {
        // Each attempt restarts from the bytes of the rows before, so a retry reports this row
        // from zero again.
        flash::write_progress().done = bytes_before(index);
        flash::report_write_progress();
        written = try_write(row, device, attempt);
    }
    if (!written) {
        SLIBLog(LOG_ERR, "%s:%d(%s) Try to Update [%s] %d counts failed ...", UPDT_SOURCE, __LINE__, fn, device,
                int(UPDT_PATCH_TRIES));
        return false;
    }
    // The FIS entry changes only after a write that passed verification.
    if (flash::set_fis_entry(row.part, row.start, row.size, row.datalen) != 0) {
        SLIBLog(LOG_ERR, "%s: KIVOMTDModifyFISEntry() fail", fn);
        return false;
    }
    SLIBLog(LOG_ERR, "%s: Finish updating [%s]", fn, row.part);
    return true;
}

int patch_all()
{
    if (UPDTNeedResize(gPatchInfo, gnPatchInfo)) {
        FLASH_LOG_FN("UPDTDoPatch", "NEED RESIZE THE PARTITION");
        if (ErrUPDTAdjustPartitionSize(gPatchInfo, gnPatchInfo) != 0) {
            FLASH_LOG_FN("UPDTDoPatch", "fail to resize");
            return -1;
        }
    }
    if (!flash::planned_images_fit("UPDTDoPatch"))
        return -1;
    // Set from the byte count of every due row, with 0 and -1 in its other fields.
    flash::write_progress() = {bytes_before(gnPatchInfo), 0, -1};
    for (int i = 0; i < gnPatchInfo; ++i) {
        if (gPatchInfo[i].fneedupdate == 0) {
            SLIBLog(LOG_ERR, "%s: skip updating [%s]", "UPDTDoPatch", gPatchInfo[i].part);
            continue;
        }
        if (!patch_row(i))
            return -1;
    }
    return 0;
}

} // namespace

extern "C" int UPDTDoPatch(const FIS_DIR_ENTRY *listing, int count)
{
    // listing and count are only checked here; patch_all works from gPatchInfo.
    if (listing == nullptr || count <= 0) {
        SLIB_LOG_FN(LOG_ERR, "parameter error ");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return flash::guarded(patch_all);
}
