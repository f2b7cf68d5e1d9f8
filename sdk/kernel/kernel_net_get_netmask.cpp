/*
 * Reads an interface's IPv4 netmask via the backend; null arguments get EFAULT.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelNetGetNetmask(const char *ifname, uint32_t *netmask)
{
    if (!ifname || !netmask)
        return kport::fail(EFAULT);
    return KPORT_CALL(int, net_get_netmask(ifname, netmask));
}
