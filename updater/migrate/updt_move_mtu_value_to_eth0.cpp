/*
 * Copies MTUValue from kivoinfo.conf into eth0_mtu as a quoted value, then drops MTUValue even
 * when the copy failed. Only a failed write returns -1.
 */
#include <sdk/conf.h>

#include "run/run.h"

extern "C" int UPDTMoveMtuValueToEth0(void)
{
    int result = 0;
    char value[32] = "";
    if (SLIBFileGetKeyValue(SLIB_KIVOINFO_PATH, "MTUValue", value, sizeof(value), 0) > 0 &&
        SLIBFileSetKeyValue(SLIB_KIVOINFO_PATH, "eth0_mtu", value, SLIB_KEY_QUOTED_VALUE_FORMAT) < 0) {
        UPDT_LOG_SRC(LOG_ERR, "Failed to update MTUValue in /etc/kivoinfo.conf.");
        result = -1;
    }
    // The old key goes in every case.
    SLIBFileRemoveKey(SLIB_KIVOINFO_PATH, "MTUValue");
    return result;
}
