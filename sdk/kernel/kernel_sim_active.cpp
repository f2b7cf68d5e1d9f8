#include <sdk/kernel.h>

#include "sim.h"

int KernelSimActive(void)
{
#ifdef STORALIS_SIMULATOR
    return ksim::active() ? 1 : 0;
#else
    return 0;
#endif
}
