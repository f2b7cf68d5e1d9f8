/*
 * Sets an interface's flags via the backend; a null name gets EFAULT.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelNetSetFlags(const char *ifname, int flags)
{
    if (!ifname)
        return kport::fail(EFAULT);
    return KPORT_CALL(int, net_set_flags(ifname, flags));
}
