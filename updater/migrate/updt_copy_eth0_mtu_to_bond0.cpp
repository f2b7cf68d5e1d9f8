#include <sdk/conf.h>

#include "run/run.h"

// With every port enslaved to bond0, the bond carries the MTU the port had.
extern "C" int UPDTCopyEth0MtuToBond0(void)
{
    char value[32] = "";
    if (SLIBFileGetKeyValue(SLIB_KIVOINFO_PATH, "eth0_mtu", value, sizeof(value), 0) <= 0)
        return 0;
    if (SLIBFileSetKeyValue(SLIB_KIVOINFO_PATH, "bond0_mtu", value, SLIB_KEY_QUOTED_VALUE_FORMAT) < 0) {
        UPDT_LOG_AT(LOG_ERR, "Failed to update [%s] in /etc/kivoinfo.conf.", "bond0_mtu");
        return -1;
    }
    return 0;
}
