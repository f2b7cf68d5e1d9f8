#include "run/run.h"

bool UPDTStepDue(const UpdtStep &step)
{
    return step.due == nullptr || UPDTState()->due.*step.due != 0;
}

int UPDTStepRun(const UpdtStep &step)
{
    return step.run();
}
