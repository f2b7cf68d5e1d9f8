/*
 * Rewrites the planned FIS partitions one row at a time. UPDTDoPatch checks its arguments.
 * ready_to_erase resizes the plan when needed, checks that the images and layout fit and begins
 * the on-flash record, and only after that does patch_planned_rows erase anything. Each row
 * needing an update is moved to its planned place, then unlocked, erased, written and read back,
 * up to UPDT_PATCH_TRIES times. Its FIS entry is then set and the row is marked done. Progress is
 * counted in bytes, each byte twice, once for the write and once for the verify.
 */
#include <sdk/mtd.h>

#include "flash/flash.h"
#include "run/run.h"

namespace {

// The helpers log under the public function's name.
constexpr const char *kName = "UPDTDoPatch";

/* Bytes written and read back for the rows before row (each byte twice). */
uint64_t bytes_before(int row)
{
    // Example: rows of 100 and 50 bytes that both need an update give bytes_before(1) = 200 and
    // bytes_before(2) = 300; rows whose fneedupdate is not 1 add nothing.
    uint64_t bytes = 0;
    for (int i = 0; i < row; ++i) {
        if (UPDTPlanRows()[i].fneedupdate == 1)
            bytes += 2 * uint64_t(UPDTPlanRows()[i].datalen);
    }
    return bytes;
}

/* One try: unlock, erase, write, read back. */
bool try_write(const UPDT_PATCH_INFO &row, const char *device, int attempt)
{
    // Any failed step ends this try, and patch_row decides whether to try again; attempt is the
    // zero-based index from that loop.
    if (KIVOMTDUnlockPartition(device) != 0) {
        SLIBLog(LOG_ERR, "%s: unlock [%s] fail", kName, device);
        return false;
    }
    UPDT_LOG_AT_AS(kName, LOG_ERR, "Try to Erase MTD Partition(%s), [%d/%d]...", device,
            attempt, int(UPDT_PATCH_TRIES));
    if (KIVOMTDErasePartition(device) != 0) {
        SLIBLog(LOG_ERR, "%s: KIVOMTDErasePartition() fail", kName);
        return false;
    }
    const std::string source = flash::work_path(row.file);
    UPDT_LOG_AT_AS(kName, LOG_ERR, "Try to Write MTD Partition(%s), [%d/%d]...", device,
            attempt, int(UPDT_PATCH_TRIES));
    if (UPDTCopyFile(source.c_str(), device, row.datalen, UPDT_WRITE_CHUNK) != 0)
        return false;
    UPDT_LOG_AT_AS(kName, LOG_ERR, "Try to Verify MTD Partition(%s), [%d/%d]...", device,
            attempt, int(UPDT_PATCH_TRIES));
    return UPDTVerifyFile(source.c_str(), device, row.datalen, UPDT_VERIFY_CHUNK) == 0;
}

bool patch_row(int index)
{
    const UPDT_PATCH_INFO &row = UPDTPlanRows()[index];
    const char *device = SzUPDTGetDeviceByName(row.part);
    if (device == nullptr) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to get device path");
        return false;
    }
    // The partition is moved to the planned start and size before the loop, so every try writes
    // into the new extent.
    if (KIVOMTDModifyPartitionSize(device, row.start, row.size) != 0) {
        SLIBLog(LOG_ERR, "%s: KIVOMTDModifyPartitionSize() fail", kName);
        return false;
    }
    bool written = false;
    for (int attempt = 0; attempt < UPDT_PATCH_TRIES && !written; ++attempt) {
        // Each try restarts progress at the bytes of the earlier rows, so a retry does not count
        // this row twice.
        flash::write_progress().done = bytes_before(index);
        flash::report_write_progress();
        written = try_write(row, device, attempt);
    }
    if (!written) {
        UPDT_LOG_AT_AS(kName, LOG_ERR, "Try to Update [%s] %d counts failed ...", device,
                int(UPDT_PATCH_TRIES));
        return false;
    }
    // The FIS entry is changed only after a verified write, and the row is recorded as done last.
    if (flash::set_fis_entry(row.part, row.start, row.size, row.datalen) != 0) {
        SLIBLog(LOG_ERR, "%s: KIVOMTDModifyFISEntry() fail", kName);
        return false;
    }
    SLIBLog(LOG_ERR, "%s: Finish updating [%s]", kName, row.part);
    flash::record_row_done(kName, index);
    return true;
}

/* The plan is final and "fl@shing" names it: nothing may be erased otherwise. */
bool ready_to_erase(const FIS_DIR_ENTRY *listing, int count)
{
    if (UPDTNeedResize(UPDTPlanRows(), UPDTState()->nPatchInfo)) {
        SLIB_LOG_AS(kName, LOG_ERR, "NEED RESIZE THE PARTITION");
        if (ErrUPDTAdjustPartitionSize(UPDTPlanRows(), UPDTState()->nPatchInfo) != 0) {
            SLIB_LOG_AS(kName, LOG_ERR, "fail to resize");
            return false;
        }
    }
    if (!flash::planned_images_fit(kName) || !flash::layout_fits(kName, listing, count, true))
        return false;
    return flash::begin_record(kName, listing, count, false, false);
}

} // namespace

namespace flash {

int patch_planned_rows()
{
    // The first value is the byte count of all rows that need an update.
    flash::write_progress() = {bytes_before(UPDTState()->nPatchInfo), 0, -1};
    for (int i = 0; i < UPDTState()->nPatchInfo; ++i) {
        if (UPDTPlanRows()[i].fneedupdate == 0) {
            SLIBLog(LOG_ERR, "%s: skip updating [%s]", kName, UPDTPlanRows()[i].part);
            continue;
        }
        // A failing row returns before end_record, so the record begun in ready_to_erase stays in
        // place.
        if (!patch_row(i))
            return -1;
    }
    flash::end_record(kName);
    return 0;
}

} // namespace flash

namespace {

int patch_all(const FIS_DIR_ENTRY *listing, int count)
{
    return ready_to_erase(listing, count) ? flash::patch_planned_rows() : -1;
}

} // namespace

extern "C" int UPDTDoPatch(const FIS_DIR_ENTRY *listing, int count)
{
    if (listing == nullptr || count <= 0) {
        SLIB_LOG_FN(LOG_ERR, "parameter error ");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // An exception thrown while patching also yields -1.
    return SLIB_NO_THROW(-1, [&] { return patch_all(listing, count); });
}
