/*
 * Finds the VG in a list that a path refers to. A /dev/vg... path matches a VG by name. A
 * /dev/md... path matches the VG that lists it as a normal PV. The first hit wins: it is stored
 * through the optional out and 1 is returned. Returns 0 when there is no hit and -1 for bad
 * arguments or any other path form.
 */
#include <cstring>

#include "lvm_internal.h"

namespace {

bool HasNormalPv(const LVMVgInfo *vg, const char *path)
{
    for (const LVMPvList *element = vg->pv_list; element; element = element->next) {
        const LVMPv *pv = element->pv;
        if (pv && pv->status == LVM_PV_NORMAL && std::strcmp(pv->path, path) == 0)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LVMVgListSearch(LVMVgList *list, const char *path, LVMVgInfo **out)
{
    if (!list || !path) {
        SLIB_LOG_AT(LOG_ERR, "Bad parameters");
        return -1;
    }
    int n = 0;
    bool by_vg = vgsmith::MatchNumbered(path, "/dev/vg", "", &n);
    if (!by_vg && !vgsmith::MatchNumbered(path, "/dev/md", "", &n)) {
        SLIB_LOG_AT(LOG_ERR, "Unsupported path: %s", path);
        return -1;
    }
    for (LVMVgList *element = list; element; element = element->next) {
        LVMVgInfo *vg = element->vg;
        if (!vg)
            continue;
        // A PV marked missing does not count, so an md path recorded only as missing finds no VG.
        bool hit = by_vg ? std::strcmp(vg->name, path) == 0 : HasNormalPv(vg, path);
        if (hit) {
            if (out)
                *out = vg;
            return 1;
        }
    }
    return 0;
}
