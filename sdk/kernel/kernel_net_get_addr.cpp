/*
 * Reads an interface's IPv4 address via the backend; null arguments get EFAULT.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelNetGetAddr(const char *ifname, uint32_t *address)
{
    if (!ifname || !address)
        return kport::fail(EFAULT);
    return KPORT_CALL(int, net_get_addr(ifname, address));
}
