/*
 * Writes the planned partitions of the single-device layout. UPDTMSysDoPatch checks its arguments.
 * patch_all checks or resizes the plan, begins the record and calls msys_write_planned, which
 * reformats the device when a resize was needed and then copies each image with dd onto /dev/mtdN.
 * A partition whose image is missing from the package is written from its backup copy.
 * repartitioned is set to 1 once the format succeeds, so a roll back knows the old layout must be
 * rebuilt.
 */
#include "flash/flash.h"
#include "run/run.h"

namespace {

constexpr const char *kName = "UPDTMSysDoPatch";

/* Without a backup (group update) every partition must come from the package. */
bool all_images_present()
{
    for (int i = 0; i < UPDTState()->nPatchInfo; ++i) {
        const std::string image = flash::work_path(UPDTPlanRows()[i].file);
        if (!flash::file_exists(image)) {
            SLIB_LOG_AS(kName, LOG_ERR, "failed to update. [%s] does not exist", image.c_str());
            return false;
        }
    }
    return true;
}

/* The plan's sizes for the re-partition: the resize grew or shrank the rows. */
bool repartition_plan()
{
    SLIB_LOG_AS(kName, LOG_ERR, "NEED RE-PARTITION!!");
    // A group update has no backup copies, so every image must be present before the device is
    // reformatted.
    if (UPDTState()->groupUpdate && !all_images_present())
        return false;
    if (ErrUPDTAdjustPartitionSize(UPDTPlanRows(), UPDTState()->nPatchInfo) != 0 || !flash::planned_images_fit(kName)) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to resize");
        return false;
    }
    return true;
}

bool format_as_planned(const FIS_DIR_ENTRY *records, int count)
{
    uint32_t blocks[UPDT_MSYS_PARTITIONS] = {};
    for (int i = 0; i < UPDT_MSYS_PARTITIONS; ++i) {
        // Rows past the plan keep their current size, and indexes past count get 0.
        const uint32_t size = i < UPDTState()->nPatchInfo ? UPDTPlanRows()[i].size : i < count ? records[i].size : 0;
        blocks[i] = uint32_t(flash::blocks_for(size, UPDT_MSYS_ERASE_BLOCK));
    }
    if (UPDTMSysFormat(blocks, UPDT_MSYS_PARTITIONS) != 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to resize");
        return false;
    }
    return true;
}

/* Partition i from its new image, or else from its backup copy; a copy is
 * cut to the partition's new length, which still holds all of its data. */
bool write_partition(int i, const FIS_DIR_ENTRY &record)
{
    const UPDT_PATCH_INFO &row = UPDTPlanRows()[i];
    const std::string device = "/dev/mtd" + std::to_string(i);
    std::string source = flash::work_path(row.file);
    uint64_t count = 0;
    // count 0 is passed for a package image; a backup copy gets the new size in erase blocks.
    if (!flash::file_exists(source)) {
        source = flash::backup_path(flash::fis_name(record));
        count = flash::blocks_for(row.size, UPDT_MSYS_ERASE_BLOCK);
    }
    SLIBLog(LOG_ERR, "szCmd=[%s]", flash::dd_text(source, device, UPDT_MSYS_ERASE_BLOCK, count).c_str());
    if (flash::run_dd(source, device, UPDT_MSYS_ERASE_BLOCK, count) != 0)
        return false;
    // Example: progress goes from 65 for partition 0 to 100 for partition 7.
    UPDTSetProgress('P', 65 + 5 * i);
    SLIBLog(LOG_ERR, "%s: Finish updating [%s]", kName, row.part);
    flash::record_row_done(kName, i);
    return true;
}

int patch_all(const FIS_DIR_ENTRY *records, int count, int *repartitioned)
{
    const bool resize = UPDTNeedResize(UPDTPlanRows(), UPDTState()->nPatchInfo) != 0;
    // Without a resize the plan is only checked to fit.
    if (resize ? !repartition_plan() : !flash::planned_images_fit(kName))
        return -1;
    if (!flash::begin_record(kName, records, count, true, resize))
        return -1;
    return flash::msys_write_planned(records, count, resize, repartitioned);
}

} // namespace

namespace flash {

int msys_write_planned(const FIS_DIR_ENTRY *records, int count, bool resize, int *repartitioned)
{
    if (resize) {
        // The flag is set only after the format succeeds and before any partition is written.
        if (!format_as_planned(records, count))
            return -1;
        *repartitioned = 1;
    }
    for (int i = 0; i < UPDTState()->nPatchInfo && i < count; ++i) {
        // After a reformat every partition is written, even rows marked as not needing an update.
        if (*repartitioned == 0 && UPDTPlanRows()[i].fneedupdate == 0) {
            SLIBLog(LOG_ERR, "%s: skip updating [%s]", kName, UPDTPlanRows()[i].part);
            continue;
        }
        if (!write_partition(i, records[i]))
            return -1;
    }
    flash::end_record(kName);
    return 0;
}

} // namespace flash

extern "C" int UPDTMSysDoPatch(const FIS_DIR_ENTRY *records, int count, int *repartitioned)
{
    if (records == nullptr || count <= 0 || repartitioned == nullptr) {
        SLIB_LOG_FN(LOG_ERR, "parameter error ");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] { return patch_all(records, count, repartitioned); });
}
