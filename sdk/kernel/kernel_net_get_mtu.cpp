/*
 * Reads an interface's MTU via the backend; null arguments get EFAULT.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelNetGetMtu(const char *ifname, int *mtu)
{
    if (!ifname || !mtu)
        return kport::fail(EFAULT);
    return KPORT_CALL(int, net_get_mtu(ifname, mtu));
}
