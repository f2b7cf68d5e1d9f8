/*
 * Sets an interface's MTU via the backend; a null name gets EFAULT.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelNetSetMtu(const char *ifname, int mtu)
{
    if (!ifname)
        return kport::fail(EFAULT);
    return KPORT_CALL(int, net_set_mtu(ifname, mtu));
}
