/*
 * Sets a live interface's MTU through KernelNetSetMtu after checking the name and parsing the
 * value; a kernel failure is reported as ERR_SYSTEM.
 */
#include <sdk/error.h>
#include <sdk/kernel.h>
#include <sdk/net.h>

#include "net_internal.h"

extern "C" int KIVONetSetMTUEth(const char *value, const char *interface)
{
    int mtu = 0;
    if (!value || !interface || !slib::net::valid_ifname(interface) || !slib::net::parse_mtu(value, mtu)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (KernelNetSetMtu(interface, mtu) < 0) {
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    return 0;
}
