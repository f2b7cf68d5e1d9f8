#include "run/run.h"

bool UPDTStepDue(const UpdtStep &step)
{
    return step.due == nullptr || UPDTState()->due.*step.due != 0;
}

int UPDTStepRun(const UpdtStep &step)
{
    if (step.run == nullptr) {
        UPDT_LOG_AT_FN(LOG_WARNING, "step [%s] is not part of this build, skipped", step.name);
        return 0;
    }
    return step.run();
}
