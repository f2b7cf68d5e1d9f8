/*
 * Finds a partition's index in a FIS listing by case-insensitive name. Null input or no match
 * returns -1 with an error code set.
 */
#include "flash/flash.h"
#include "run/run.h"

extern "C" int GetIdxByName(const char *name, const FIS_DIR_ENTRY *listing, int count)
{
    if (name == nullptr || listing == nullptr) {
        SLIB_LOG_FN(LOG_ERR, "parameter error");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // When names repeat, the first match wins.
    for (int i = 0; i < count; ++i) {
        if (flash::same_name(flash::fis_name(listing[i]), name))
            return i;
    }
    SLIB_LOG_FN(LOG_ERR, "unknown partition name [%s]", name);
    SLIB_ERR(ERR_NOT_FOUND);
    return -1;
}
