/*
 * Writes the partitions of an MSys layout by index to /dev/mtd0, /dev/mtd1 and so on, with dd
 * copies. When the plan needs a resize, repartition adjusts the sizes, formats the flash with a
 * block count for each of UPDT_MSYS_PARTITIONS slots and sets *repartitioned, after which every
 * row is written; otherwise only rows marked for update are. Each partition comes from its new
 * image in the work directory or, when that file is absent, from its backup copy. Progress moves
 * in steps of five from 65.
 */
#include "flash_internal.h"
#include "updater.h"

namespace {

constexpr const char *fn = "UPDTMSysDoPatch";

/* Without a backup (group update) every partition must come from the package. */
bool all_images_present()
{
    for (int i = 0; i < gnPatchInfo; ++i) {
        const std::string image = flash::work_path(gPatchInfo[i].file);
        if (!flash::file_exists(image)) {
            SLIBLog(LOG_ERR, "%s(%d): failed to update. [%s] does not exist", fn, __LINE__, image.c_str());
            return false;
        }
    }
    return true;
}

bool repartition(const FIS_DIR_ENTRY *records, int count)
{
    SLIBLog(LOG_ERR, "%s(%d): NEED RE-PARTITION!!", fn, __LINE__);
    // A group update has no backup copies to fall back on, so it stops before resizing if any
    // image is missing.
    if (gblGroupUpdate && !all_images_present())
        return false;
    if (ErrUPDTAdjustPartitionSize(gPatchInfo, gnPatchInfo) != 0 || !flash::planned_images_fit(fn)) {
        SLIBLog(LOG_ERR, "%s(%d): fail to resize", fn, __LINE__);
        return false;
    }
    uint32_t blocks[UPDT_MSYS_PARTITIONS] = {};
    for (int i = 0; i < UPDT_MSYS_PARTITIONS; ++i) {
        // Slots beyond the plan keep their old size from the listing, and slots beyond both get 0.
        const uint32_t size = i < gnPatchInfo ? gPatchInfo[i].size : i < count ? records[i].size : 0;
        blocks[i] = uint32_t(flash::blocks_for(size, UPDT_MSYS_ERASE_BLOCK));
    }
    if (UPDTMSysFormat(blocks, UPDT_MSYS_PARTITIONS) != 0) {
        SLIBLog(LOG_ERR, "%s(%d): fail to resize", fn, __LINE__);
        return false;
    }
    return true;
}

/* Partition i from its new image, or else from its backup copy; a copy is
 * cut to the partition's new length, which still holds all of its data. */
bool write_partition(int i, const FIS_DIR_ENTRY &record)
{
    const UPDT_PATCH_INFO &row = gPatchInfo[i];
    // Index 2 gives "/dev/mtd2".
    const std::string device = "/dev/mtd" + std::to_string(i);
    std::string source = flash::work_path(row.file);
    // Stays 0 for a new image and is set only when the backup copy is used.
    uint64_t count = 0;
    if (!flash::file_exists(source)) {
        source = flash::backup_path(flash::fis_name(record));
        count = flash::blocks_for(row.size, UPDT_MSYS_ERASE_BLOCK);
    }
    SLIBLog(LOG_ERR, "szCmd=[%s]", flash::dd_text(source, device, UPDT_MSYS_ERASE_BLOCK, count).c_str());
    if (flash::run_dd(source, device, UPDT_MSYS_ERASE_BLOCK, count) != 0)
        return false;
    // Partition 0 reports 65, partition 3 reports 80.
    UPDTSetProgress('P', 65 + 5 * i);
    SLIBLog(LOG_ERR, "%s: Finish updating [%s]", fn, row.part);
    return true;
}

int patch_all(const FIS_DIR_ENTRY *records, int count, int *repartitioned)
{
    // *repartitioned is only ever set, never cleared, so rows are skipped only when the caller
    // starts it at 0.
    if (UPDTNeedResize(gPatchInfo, gnPatchInfo)) {
        if (!repartition(records, count))
            return -1;
        *repartitioned = 1;
    } else if (!flash::planned_images_fit(fn)) {
        return -1;
    }
    // Bounded by both counts, so records[i] always lies inside the listing.
    for (int i = 0; i < gnPatchInfo && i < count; ++i) {
        if (*repartitioned == 0 && gPatchInfo[i].fneedupdate == 0) {
            SLIBLog(LOG_ERR, "%s: skip updating [%s]", fn, gPatchInfo[i].part);
            continue;
        }
        if (!write_partition(i, records[i]))
            return -1;
    }
    return 0;
}

} // namespace

extern "C" int UPDTMSysDoPatch(const FIS_DIR_ENTRY *records, int count, int *repartitioned)
{
    if (records == nullptr || count <= 0 || repartitioned == nullptr) {
        SLIB_LOG_FN(LOG_ERR, "parameter error ");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return flash::guarded([&] { return patch_all(records, count, repartitioned); });
}
