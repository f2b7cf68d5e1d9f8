#include "lvm_internal.h"

extern "C" int LVMPvscan(void)
{
    return VGSMITH_NOTHROW(-1, []() -> int {
        const vgsmith::Argv argv{"/sbin/lvm", "pvscan"};
        int status = 0;
        if (vgsmith::RunCommand(argv, &status) != 0) {
            SLIB_LOG_AT(LOG_ERR, "Failed to '%s', errno=[%d]", vgsmith::CommandText(argv).c_str(), status);
            return -1;
        }
        return 0;
    });
}
