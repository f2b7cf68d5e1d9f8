#include <cstring>

#include <sdk/conf.h>
#include <sdk/net.h>

#include "analysis/analysis.h"
#include "run/run.h"

namespace {
constexpr int kMaxInterfaces = 8;
}  // namespace

extern "C" int UPDTIsBond0OnlyWithoutMtu(void)
{
    // With every port enslaved to bond0, bond0 is the only addressed interface.
    KIVONETIF interfaces[kMaxInterfaces] = {};
    if (KIVONetGetInterfaceInfo(interfaces, kMaxInterfaces, KIVO_NET_IF_ADDRESSED) != 1 ||
        strcmp(interfaces[0].name, "bond0") != 0) {
        return 0;
    }
    char mtu[32];
    return SLIBFileGetKeyValue(SLIB_KIVOINFO_PATH, "bond0_mtu", mtu, sizeof(mtu), 0) == 0 ? 1 : 0;
}
