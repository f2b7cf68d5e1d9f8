/*
 * Asks the backend to sync the simulator; the real kernel answers ENOSYS.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelSimSync(void)
{
    return KPORT_CALL(int, sim_sync());
}
