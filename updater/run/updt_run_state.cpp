/*
 * Holds the process-wide run state and the partition plan table, handing out a read-only and a
 * writable pointer to the same state object.
 */
#include <cstdio>
#include <cstring>

#include "run/run.h"

// The process-wide state of a run: only the driver writes it.
char gszDevMtdPartition[UPDT_DEV_SIZE];
uint32_t gEraseBlockSize = 0;

namespace {

UPDT_RUN_STATE state;
// One row more than UPDT_MAX_PATCH_ROWS; UPDTResetState and CopyModel clear every row of it.
UPDT_PATCH_INFO plan[UPDT_MAX_PATCH_ROWS + 1];

}  // namespace

extern "C" const UPDT_RUN_STATE *UPDTState(void)
{
    return &state;
}

extern "C" UPDT_RUN_STATE *UPDTDriverState(void)
{
    return &state;
}

extern "C" UPDT_PATCH_INFO *UPDTPlanRows(void)
{
    return plan;
}

// Starts from defaults: the default volume, the MTD buffer on, phase A, an empty plan, no FIS
// device path and an erase block size of 0.
extern "C" void UPDTResetState(void)
{
    state = UPDT_RUN_STATE{};
    snprintf(state.volume, sizeof(state.volume), "%s", UPDT_DEFAULT_VOLUME);
    state.mtdBuffer = 1;
    state.progress = 'A';
    memset(plan, 0, sizeof(plan));
    memset(gszDevMtdPartition, 0, sizeof(gszDevMtdPartition));
    gEraseBlockSize = 0;
}
