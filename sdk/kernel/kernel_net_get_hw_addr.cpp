/*
 * Reads an interface's hardware address into the caller's array via the backend; null arguments
 * get EFAULT.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelNetGetHwAddr(const char *ifname, unsigned char hwaddr[KERNEL_HWADDR_LENGTH])
{
    if (!ifname || !hwaddr)
        return kport::fail(EFAULT);
    return KPORT_CALL(int, net_get_hw_addr(ifname, hwaddr));
}
