/*
 * Queries the flash layout word via the backend; a null output gets EFAULT.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelFlashLayoutQuery(uint32_t *word)
{
    if (!word)
        return kport::fail(EFAULT);
    return KPORT_CALL(int, flash_layout_query(word));
}
