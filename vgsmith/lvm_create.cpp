#include "lvm_internal.h"

extern "C" int LVMCreate(SLIBSTRLIST *devices, const char *vg_path, const char *lv_name)
{
    // A VG path the tools would refuse is caught before any PV is made.
    if (!devices || !vgsmith::IsToolOperand(vg_path) || !lv_name) {
        SLIB_LOG_AT(LOG_ERR, "Bad parameters");
        return -1;
    }
    for (int i = 0; i < vgsmith::ListCount(devices); ++i) {
        if (LVMPvCreate(SLIBSzListGet(devices, i)) < 0)
            return -1;
    }
    if (LVMVgCreate(vg_path, devices) < 0)
        return -1;
    if (LVMLvCreate(vg_path, lv_name) < 0)
        return -1;
    return 0;
}
