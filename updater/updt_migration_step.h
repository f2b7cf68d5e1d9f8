// One step of the migration plan. A step whose body is not part of this
// build has no function: it keeps its place in the order and is skipped.
#ifndef UPDATER_UPDT_MIGRATION_STEP_H
#define UPDATER_UPDT_MIGRATION_STEP_H

#include "updater.h"

struct UpdtStep {
    const char *name;
    int UPDT_DUE_FLAGS::*due;  // null: always due
    int (*run)(void);          // < 0: the step failed
    int exitCode;              // run ends with this code when the step fails; 0: only logged
};

// True when the step is due in this run.
bool UPDTStepDue(const UpdtStep &step);
// Runs a due step; a step without a body is logged and skipped. The step's result.
int UPDTStepRun(const UpdtStep &step);

#endif
