#include "lvm_internal.h"

extern "C" int LVMRemove(const char *vg_path, const char *lv_name)
{
    // Only a VG's own device path: the steps below hand it to lvremove and rm.
    if (!vgsmith::IsVgPath(vg_path) || !lv_name) {
        SLIB_LOG_AT(LOG_ERR, "Bad parameters");
        return -1;
    }
    vgsmith::ListPtr pv_paths(PslSLIBSzListAlloc(512));
    if (!pv_paths) {
        SLIB_LOG_AT(LOG_ERR, "failed to allocate for PV list, errno=0x%X", SLIBErrorGet());
        return -1;
    }
    // Each step goes on past a failure of the one before, so as much as possible is gone.
    if (LVMLvRemove(vg_path, lv_name) < 0)
        SLIB_LOG_AT(LOG_ERR, "failed to remove LV %s/%s", vg_path, lv_name);
    if (vgsmith::WithAddress(pv_paths, [&](SLIBSTRLIST **pp) { return LVMVgRemove(vg_path, pp); }) < 0)
        SLIB_LOG_AT(LOG_ERR, "failed to remove VG %s", vg_path);
    for (int i = 0; i < vgsmith::ListCount(pv_paths.get()); ++i)
        LVMPvRemove(SLIBSzListGet(pv_paths.get(), i));
    LVMRemoveDev(vg_path);
    return 0;
}
