#include "lvm_internal.h"

extern "C" void LVMRemoveDev(const char *vg_path)
{
    if (!vgsmith::IsVgPath(vg_path))
        return;
    VGSMITH_NOTHROW(0, [&]() -> int {
        char mapper[256];
        if (LVMPathSwitch(vg_path, LVM_PATH_VG_TO_MAPPER, mapper, sizeof(mapper)) == 1)
            vgsmith::RunCommand({"/sbin/dmsetup", "remove", mapper});
        if (vgsmith::RunCommand({"/bin/rm", "-rf", vg_path}) != 0)
            SLIB_LOG_AT(LOG_ERR, "Failed to rm -rf '%s'", vg_path);
        return 0;
    });
}
