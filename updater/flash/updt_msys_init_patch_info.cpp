/*
 * Builds the plan for the single-device layout. The erase block size is fixed, plan row i is
 * paired with record i by position rather than by name, and fill_plan gets a limit of
 * UPDT_MSYS_BLOCKS blocks; records must cover every plan row.
 */
#include "flash/flash.h"
#include "run/run.h"

extern "C" int UPDTMSysInitPatchInfo(const FIS_DIR_ENTRY *records, int count)
{
    if (records == nullptr || count <= 0 || count < UPDTState()->nPatchInfo) {
        SLIB_LOG_FN(LOG_ERR, "parameter error ");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    gEraseBlockSize = UPDT_MSYS_ERASE_BLOCK;
    SLIBLog(LOG_ERR, "Available flash units = %d blocks, eraseblock = %d bytes", int(UPDT_MSYS_BLOCKS),
            int(UPDT_MSYS_ERASE_BLOCK));
    const FIS_DIR_ENTRY *by_position[UPDT_MAX_PATCH_ROWS] = {};
    for (int i = 0; i < UPDTState()->nPatchInfo && i < UPDT_MAX_PATCH_ROWS; ++i)
        by_position[i] = &records[i];
    const flash::PlanLimit limit{UPDT_MSYS_BLOCKS,
                                 " blocks"};
    const char *caller = __func__;
    return SLIB_NO_THROW(-1, [&] { return flash::fill_plan(caller, by_position, "partition", limit); });
}
