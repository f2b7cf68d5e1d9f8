/*
 * Runs lvm pvscan and logs the command with its run status when it does not succeed.
 */
#include "lvm_internal.h"

extern "C" int LVMPvscan(void)
{
    return SLIB_NO_THROW(-1, []() -> int {
        const vgsmith::Argv argv{"/sbin/lvm", "pvscan"};
        const slib::RunResult ran = vgsmith::RunTool(argv);
        if (!ran.succeeded()) {
            SLIB_LOG_AT(LOG_ERR, "Failed to '%s', errno=[%d]", slib::command_text(argv).c_str(), ran.status);
            return -1;
        }
        return 0;
    });
}
