/*
 * Wipes the LVM label from an absolute device path with pvremove, forced and without prompts.
 */
#include "lvm_internal.h"

extern "C" int LVMPvRemove(const char *device)
{
    if (!vgsmith::IsToolOperand(device)) {
        SLIB_LOG_AT(LOG_ERR, "Bad parameters");
        return -1;
    }
    return SLIB_NO_THROW(-1, [&]() -> int {
        if (!vgsmith::RunTool({"/sbin/pvremove", "-ff", "-y", device}).succeeded()) {
            SLIB_LOG_AT(LOG_ERR, "Failed to pvremove '%s'", device);
            return -1;
        }
        return 0;
    });
}
