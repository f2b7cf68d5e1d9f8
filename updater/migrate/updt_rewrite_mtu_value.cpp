/*
 * Rewrites an old MTUValue in kivoinfo.conf, 4074 to 4000 and 9000 to 8000. A missing key or any
 * other value leaves the file as it is and returns 0; a failed write returns -1.
 */
#include <cstring>

#include <sdk/conf.h>

#include "run/run.h"

// Jumbo frames of the old releases: 4074 and 9000 are no longer offered.
extern "C" int UPDTRewriteMtuValue(void)
{
    char value[32] = "";
    if (SLIBFileGetKeyValue(SLIB_KIVOINFO_PATH, "MTUValue", value, sizeof(value), 0) <= 0)
        return 0;
    const char *replacement = strcmp(value, "4074") == 0 ? "4000" : strcmp(value, "9000") == 0 ? "8000" : nullptr;
    if (replacement == nullptr)
        return 0;
    if (SLIBFileSetKeyValue(SLIB_KIVOINFO_PATH, "MTUValue", replacement, SLIB_KEY_QUOTED_VALUE_FORMAT) < 0) {
        UPDT_LOG_SRC(LOG_ERR, "Failed to update MTUValue in /etc/kivoinfo.conf.");
        return -1;
    }
    return 0;
}
