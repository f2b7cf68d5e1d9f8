/*
 * Removes what is left of a VG's device nodes: first its device-mapper entry, whose failure is
 * ignored, then the /dev path itself.
 */
#include "lvm_internal.h"

extern "C" void LVMRemoveDev(const char *vg_path)
{
    if (!vgsmith::IsVgPath(vg_path))
        return;
    SLIB_NO_THROW(0, [&]() -> int {
        char mapper[256];
        // Example: "/dev/vg1" gives the mapper name "/dev/mapper/vg1-lv".
        if (LVMPathSwitch(vg_path, LVM_PATH_VG_TO_MAPPER, mapper, sizeof(mapper)) == 1)
            vgsmith::RunTool({"/sbin/dmsetup", "remove", mapper});
        if (!vgsmith::RunTool({"/bin/rm", "-rf", vg_path}).succeeded())
            SLIB_LOG_AT(LOG_ERR, "Failed to rm -rf '%s'", vg_path);
        return 0;
    });
}
