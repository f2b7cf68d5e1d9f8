/*
 * Creates a volume group with vgcreate and 16 MiB extents from a non-empty list of absolute device
 * paths, then records it through LVMVgInfoSet. The record lists each device as a PV with status
 * "normal". device_part gathers the device names only for RecordNewVg's log message. The VG is
 * made before it is recorded, so a recording failure leaves a VG that exists but is not recorded.
 */
#include <cstdlib>

#include "lvm_internal.h"

namespace {

// Records the new VG, all PVs present and no uuid yet, in both LVM files.
int RecordNewVg(const char *vg_path, SLIBSTRLIST *devices, const std::string &device_part)
{
    // record owns the VG info and frees it on every return, including the early ones.
    vgsmith::VgInfoPtr record(static_cast<LVMVgInfo *>(calloc(1, sizeof(LVMVgInfo))));
    if (!record) {
        SLIB_LOG_AT(LOG_ERR, "Failed to vgcreate '%s' to '%s'", vg_path, device_part.c_str());
        return -1;
    }
    vgsmith::CopyField(record->name, sizeof(record->name), vg_path);
    // pv_count is set to the full device count before any push, so it does not track pushes that
    // fail.
    record->pv_count = vgsmith::ListCount(devices);
    for (int i = 0; i < vgsmith::ListCount(devices); ++i) {
        const char *pair[2] = {SLIBSzListGet(devices, i), "normal"};
        LVMPv *raw = nullptr;
        if (LVMPvNew(pair, &raw) < 0) {
            SLIB_LOG_AT(LOG_ERR, "Failed to new PV: path=%s, status=%s, errno=%d", pair[0] ? pair[0] : "NULL",
                        "normal", SLIBErrorGet());
            return -1;
        }
        vgsmith::PvPtr pv(raw);
        // The list keeps its own copy, so pv frees the original at the end of each iteration.
        if (LVMPvListPush(&record->pv_list, pv.get()) < 0)
            return -1;
    }
    if (LVMVgInfoSet(vg_path, record.get()) < 0) {
        SLIB_LOG_AT(LOG_ERR, "Failed to set vg info '%s'", vg_path);
        return -1;
    }
    return 0;
}

bool AllToolOperands(SLIBSTRLIST *devices)
{
    for (int i = 0; i < vgsmith::ListCount(devices); ++i) {
        if (!vgsmith::IsToolOperand(SLIBSzListGet(devices, i)))
            return false;
    }
    // An empty or null list is refused as well.
    return vgsmith::ListCount(devices) > 0;
}

} // namespace

extern "C" int LVMVgCreate(const char *vg_path, SLIBSTRLIST *devices)
{
    if (!vgsmith::IsToolOperand(vg_path) || !AllToolOperands(devices)) {
        SLIB_LOG_AT(LOG_ERR, "Bad parameters");
        return -1;
    }
    return SLIB_NO_THROW(-1, [&]() -> int {
        vgsmith::Argv argv{"/sbin/vgcreate", "--physicalextentsize", "16m", vg_path};
        std::string device_part;
        for (int i = 0; i < vgsmith::ListCount(devices); ++i) {
            argv.push_back(SLIBSzListGet(devices, i));
            device_part += ' ';
            device_part += argv.back();
        }
        // vgcreate can lose a race with udev on a PV made a moment ago: one more try.
        int code = vgsmith::RunTool(argv).shell_status();
        // Exactly one retry; if it fails too, the status is logged and nothing is recorded.
        if (code != 0)
            code = vgsmith::RunTool(argv).shell_status();
        if (code != 0) {
            SLIB_LOG_AT(LOG_ERR, "Failed to '%s', errno=%d", slib::command_text(argv).c_str(), code);
            return -1;
        }
        // The VG already exists here; a recording failure returns -1 and leaves the VG in place.
        return RecordNewVg(vg_path, devices, device_part);
    });
}
