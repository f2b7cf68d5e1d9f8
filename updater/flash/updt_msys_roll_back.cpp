/*
 * Restores every single-device partition from its backup copy. When the write repartitioned the
 * device, the old layout is first rebuilt from the records' sizes. Each backup copy is then
 * written whole with dd to /dev/mtdN, and the record is ended only after all partitions succeed.
 */
#include "flash/flash.h"
#include "run/run.h"

namespace {

constexpr const char *kName = "UPDTMSysRollBack";

int restore_all(const FIS_DIR_ENTRY *records, int count, int repartitioned)
{
    // Restoring rewrites too: a power loss on the way must leave the record for the next run.
    if (!flash::record_present() && !flash::begin_record(kName, records, count, true, repartitioned == 1))
        return -1;
    // Rebuilding needs the old size of every partition, which is why UPDTMSysRollBack requires a
    // full count when repartitioned is 1.
    if (repartitioned == 1) {
        uint32_t blocks[UPDT_MSYS_PARTITIONS] = {};
        for (int i = 0; i < UPDT_MSYS_PARTITIONS && i < count; ++i)
            blocks[i] = uint32_t(flash::blocks_for(records[i].size, UPDT_MSYS_ERASE_BLOCK));
        if (UPDTMSysFormat(blocks, UPDT_MSYS_PARTITIONS) != 0) {
            SLIB_LOG_AS(kName, LOG_ERR, "fail to resize");
            return -1;
        }
    }
    // Unlike the patch, this writes every partition up to count, not only rows marked for update.
    for (int i = 0; i < count && i < UPDT_MSYS_PARTITIONS; ++i) {
        const std::string name(flash::fis_name(records[i]));
        const std::string copy = flash::backup_path(name);
        const std::string device = "/dev/mtd" + std::to_string(i);
        SLIB_LOG_AS(kName, LOG_ERR, "command=[%s]",
                flash::dd_text(copy, device, UPDT_MSYS_ERASE_BLOCK).c_str());
        if (flash::run_dd(copy, device, UPDT_MSYS_ERASE_BLOCK) != 0)
            return -1;
        UPDTSetProgress('P', 65 + 5 * i);
        SLIBLog(LOG_ERR, "%s: Finish updating [%s]", kName, name.c_str());
    }
    flash::end_record(kName);
    return 0;
}

} // namespace

extern "C" int UPDTMSysRollBack(const FIS_DIR_ENTRY *records, int count, int repartitioned)
{
    if (records == nullptr || count <= 0 || (repartitioned == 1 && count < UPDT_MSYS_PARTITIONS)) {
        SLIB_LOG_FN(LOG_ERR, "parameter error ");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] { return restore_all(records, count, repartitioned); });
}
