/*
 * Returns 1 when the kernel's flash layout word has the single-device bit set, and 0 otherwise or
 * when the query fails.
 */
#include <sdk/kernel.h>

#include "run/run.h"

extern "C" int UPDTIsMSysLayout(void)
{
    uint32_t word = 0;
    if (KernelFlashLayoutQuery(&word) != 0) {
        return 0;
    }
    return (word & KERNEL_FLASH_LAYOUT_SINGLE_DEVICE) != 0 ? 1 : 0;
}
