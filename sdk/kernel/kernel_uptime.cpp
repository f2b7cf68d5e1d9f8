/*
 * Reports the seconds since boot via the backend; a null output gets EFAULT.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelUptime(long *seconds)
{
    if (!seconds)
        return kport::fail(EFAULT);
    return KPORT_CALL(int, uptime(seconds));
}
