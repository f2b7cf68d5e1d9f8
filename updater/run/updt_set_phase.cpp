/*
 * Stores the phase letter where letter points, when given, then writes progress.
 */
#include "run/run.h"

extern "C" void UPDTSetPhase(char *letter, char phase, int value)
{
    if (letter != nullptr) {
        *letter = phase;
    }
    UPDTSetProgress(phase, value);
}
