/*
 * Reads an interface's flags via the backend; null arguments get EFAULT.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelNetGetFlags(const char *ifname, int *flags)
{
    if (!ifname || !flags)
        return kport::fail(EFAULT);
    return KPORT_CALL(int, net_get_flags(ifname, flags));
}
