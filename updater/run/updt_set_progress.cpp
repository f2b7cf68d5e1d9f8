#include <cstdio>

#include "run/run.h"

extern "C" int UPDTSetProgress(char letter, int value)
{
    // The six trailing spaces blank out the rest of a longer previous record.
    char record[16];
    snprintf(record, sizeof(record), "%c:%d:      ", letter, value);
    return UPDTWriteLockedFile(UPDT_PROGRESS_FILE, record, 1);
}
