/*
 * Decides and runs one step of a step table: a step without a due flag is always due, and a step
 * without a body fails.
 */
#include "run/run.h"

bool UPDTStepDue(const UpdtStep &step)
{
    return step.due == nullptr || UPDTState()->due.*step.due != 0;
}

int UPDTStepRun(const UpdtStep &step)
{
    if (step.run == nullptr) {
        UPDT_LOG_AT_FN(LOG_ERR, "step [%s] has no body", step.name);
        return -1;
    }
    return step.run();
}
