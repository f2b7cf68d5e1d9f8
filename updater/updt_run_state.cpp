#include "updater.h"

// The run state: written early in a run, read by the flash and migration steps.
char gszVolume[UPDT_VOLUME_SIZE] = UPDT_DEFAULT_VOLUME;
char gszWorkDir[UPDT_WORKDIR_SIZE];
char gszDevMtdPartition[UPDT_DEV_SIZE];
int gblJunior;
int gblNoInitrd;
int gblGroupUpdate;
int gblMtdBuffer = 1;
UPDT_DUE_FLAGS gUpdtDue;
UPDT_PATCH_INFO gPatchInfo[UPDT_MAX_PATCH_ROWS + 1];
UPDT_NAME_DEVICE gNameDevice[UPDT_MAX_PATCH_ROWS + 1];
int gnPatchInfo;
char gchProgress = 'A';
