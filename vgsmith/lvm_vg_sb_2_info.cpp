/*
 * Converts a VG superblock from the tools into a new VG record. The name and uuid are copied, and
 * each PV path becomes a PV with the status word normal, pushed onto the record's list. Returns 0
 * with *out set. On any failure the partly built record is not handed out and -1 is returned.
 */
#include <cstdlib>

#include "lvm_internal.h"

extern "C" int LVMVgSb2Info(const LVMVgSb *sb, LVMVgInfo **out)
{
    if (!sb || !out) {
        SLIB_LOG_AT(LOG_ERR, "Bad parameters");
        return -1;
    }
    vgsmith::VgInfoPtr record(static_cast<LVMVgInfo *>(calloc(1, sizeof(LVMVgInfo))));
    if (!record) {
        SLIB_LOG_AT(LOG_ERR, "Failed to calloc, errno=%m");
        return -1;
    }
    vgsmith::CopyField(record->name, sizeof(record->name), sb->name);
    vgsmith::CopyField(record->uuid, sizeof(record->uuid), sb->uuid);
    for (int i = 0; i < vgsmith::ListCount(sb->pv_paths); ++i) {
        const char *path = SLIBSzListGet(sb->pv_paths, i);
        // The pair is given in the order LVMPvNew expects: the path first, then its status word.
        const char *pair[2] = {path, "normal"};
        LVMPv *raw = nullptr;
        if (!path || LVMPvNew(pair, &raw) < 0) {
            SLIB_LOG_AT(LOG_DEBUG, "Failed to create PV: path=%s, status=%s, errno=%d", path ? path : "NULL",
                        "normal", SLIBErrorGet());
            return -1;
        }
        vgsmith::PvPtr pv(raw);
        if (LVMPvListPush(&record->pv_list, pv.get()) < 0)
            return -1;
        // Counted per push, so pv_count matches the number of listed paths.
        record->pv_count++;
    }
    *out = record.release();
    return 0;
}
