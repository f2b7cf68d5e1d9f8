/*
 * Removes a VG with vgremove and then deletes its path with rm -rf. It then appends the VG's PV
 * paths, as recorded in the status file, to the caller's list. Each step runs only if the one
 * before it succeeded.
 */
#include "lvm_internal.h"

namespace {

// The VG's PV paths as the last dump recorded them in /tmp/lvm.status.
int RecordedPvPaths(const char *vg_path, SLIBSTRLIST **pv_paths)
{
    LVMVgInfo *raw = nullptr;
    // Any result other than 1 is a failure here, including a missing file or section.
    if (LVMVgInfoGet(LVM_STATUS_PATH, vg_path, &raw) != 1) {
        SLIB_LOG_AT(LOG_ERR, "Failed to get vg configuration %s", vg_path);
        return -1;
    }
    vgsmith::VgInfoPtr record(raw);
    // Paths are pushed in pv_list order, and a node with no PV aborts the walk.
    for (const LVMPvList *element = record->pv_list; element; element = element->next) {
        if (!element->pv) {
            SLIB_LOG_AT(LOG_ERR, "Failed to get pv information in %s", vg_path);
            return -1;
        }
        if (SLIBSzListPush(pv_paths, element->pv->path) < 0)
            return -1;
    }
    return 0;
}

} // namespace

extern "C" int LVMVgRemove(const char *vg_path, SLIBSTRLIST **pv_paths)
{
    // *pv_paths must already be an allocated list that the paths are appended to.
    if (!vgsmith::IsVgPath(vg_path) || !pv_paths || !*pv_paths) {
        SLIB_LOG_AT(LOG_ERR, "Bad parameters");
        return -1;
    }
    return SLIB_NO_THROW(-1, [&]() -> int {
        if (!vgsmith::RunTool({"/sbin/vgremove", vg_path}).succeeded()) {
            SLIB_LOG_AT(LOG_ERR, "Failed to vgremove '%s'", vg_path);
            return -1;
        }
        if (!vgsmith::RunTool({"/bin/rm", "-rf", vg_path}).succeeded()) {
            SLIB_LOG_AT(LOG_ERR, "Failed to rm -rf '%s'", vg_path);
            return -1;
        }
        // When this step fails, the VG has already been removed but -1 is still returned.
        return RecordedPvPaths(vg_path, pv_paths);
    });
}
