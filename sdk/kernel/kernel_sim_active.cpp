/*
 * Returns 1 when this process's backend is the simulator, and 0 otherwise.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelSimActive(void)
{
    return SLIB_NO_THROW(0, [] { return kport::backend().simulated ? 1 : 0; });
}
