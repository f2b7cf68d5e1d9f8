#include <sdk/net.h>

#include "run/run.h"

// The new release no longer offers adaptive load balancing; such a bond keeps its ports in
// active-backup.
extern "C" int UPDTRemoveAdaptiveLoadBalancing(void)
{
    KIVOLINKAGGR bond{};
    if (KIVONetLinkAggrGet("bond0", &bond) != 0 || bond.mode != KIVO_BOND_MODE_BALANCE_ALB)
        return 0;
    bond.mode = KIVO_BOND_MODE_ACTIVE_BACKUP;
    if (KIVONetLinkAggrSet(&bond) != 0) {
        SLIBLog(LOG_ERR, "%s (%d) Failed to remove ALB", UPDT_SOURCE, __LINE__);
        return -1;
    }
    return 0;
}
