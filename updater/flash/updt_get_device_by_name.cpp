#include "flash/flash.h"
#include "run/run.h"

// Looks up the device path for a partition name in the state's name-device table, which ends at
// the first row with a null name; a null or unknown name returns nullptr with an error set.
extern "C" const char *SzUPDTGetDeviceByName(const char *name)
{
    if (name == nullptr) {
        SLIB_LOG_FN(LOG_ERR, "parameter error");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    for (const UPDT_NAME_DEVICE &row : UPDTState()->nameDevice) {
        if (row.name == nullptr)
            break;
        if (flash::same_name(row.name, name))
            return row.device;
    }
    SLIB_LOG_FN(LOG_ERR, "unknown partition name [%s]", name);
    SLIB_ERR(ERR_NOT_FOUND);
    return nullptr;
}
