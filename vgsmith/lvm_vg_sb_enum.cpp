/*
 * Lists the VGs the LVM tools report. One vgs run gives the name and uuid on each line, and for
 * each VG a second vgs run gives its PV paths. Each line becomes an LVMVgSb record prepended to
 * the result list. Returns the count with *out set when it is positive, 0 with *out untouched, and
 * -1 on error; a failure while building any one record fails the whole listing.
 */
#include <cstdlib>
#include <string>

#include "lvm_internal.h"

namespace {

// With --noheading each output line holds only the two fields, split by |.
const vgsmith::Argv kListVgs{"/sbin/vgs", "--noheading", "-o", "vg_name,vg_uuid", "--separator", "|"};

// Fills the record's PV paths from "vgs -o pv_name <vg>"; -1 when none came.
int CollectPvPaths(LVMVgSb *record)
{
    const vgsmith::Argv argv{"/sbin/vgs", "--noheading", "-o", "pv_name", record->name};
    bool failed = false;
    auto on_line = [&](std::string_view line) {
        std::string path = vgsmith::ParsePvPathLine(line);
        // Lines that parse to no path are skipped, not treated as errors.
        if (path.empty())
            return true;
        if (SLIBSzListPush(&record->pv_paths, path.c_str()) < 0) {
            failed = true;
            return false;
        }
        return true;
    };
    // A failed run is only logged here. The check below decides, so a run that printed some paths
    // before failing still counts as success.
    if (vgsmith::ReadToolLines(argv, on_line) < 0)
        SLIB_LOG_AT(LOG_ERR, "Failed to do '%s'", slib::command_text(argv).c_str());
    // A VG with no PV paths is treated as an error, the same as a failed push.
    if (failed || vgsmith::ListCount(record->pv_paths) == 0) {
        SLIB_LOG_AT(LOG_ERR, "Failed to get pv by doing '%s'", slib::command_text(kListVgs).c_str());
        return -1;
    }
    return 0;
}

// One line of the VG listing into a new record; nullptr and *failed on error,
// nullptr alone for a line that names no VG.
LVMVgSb *NewVgSb(std::string_view line, bool *failed)
{
    std::string name;
    std::string uuid;
    // A line that does not parse returns null without setting *failed, so the caller skips it.
    if (!vgsmith::ParseVgLine(line, name, uuid))
        return nullptr;
    slib::Malloced<LVMVgSb> record(static_cast<LVMVgSb *>(calloc(1, sizeof(LVMVgSb))));
    if (!record) {
        std::string text(line);
        SLIB_LOG_AT(LOG_ERR, "Failed to allocate for '%s', errno=%m", text.c_str());
        *failed = true;
        return nullptr;
    }
    vgsmith::CopyField(record->name, sizeof(record->name), name);
    vgsmith::CopyField(record->uuid, sizeof(record->uuid), uuid);
    record->pv_paths = PslSLIBSzListAlloc(256);
    if (!record->pv_paths) {
        SLIB_LOG_AT(LOG_ERR, "Failed to allocate, errno=0x%X", SLIBErrorGet());
        *failed = true;
        return nullptr;
    }
    if (CollectPvPaths(record.get()) < 0) {
        // pv_paths is freed here. On the earlier failure paths it is still unset or null.
        SLIBSzListFree(record->pv_paths);
        *failed = true;
        return nullptr;
    }
    return record.release();
}

} // namespace

extern "C" int LVMVgSbEnum(LVMVgSbList **out)
{
    if (!out) {
        SLIB_LOG_AT(LOG_ERR, "Bad parameters");
        return -1;
    }
    return SLIB_NO_THROW(-1, [&]() -> int {
        std::unique_ptr<LVMVgSbList, vgsmith::VgSbListDeleter> list;
        int count = 0;
        bool failed = false;
        auto on_line = [&](std::string_view line) {
            LVMVgSb *record = NewVgSb(line, &failed);
            // Null with failed unset means skip the line. Null with failed set returns false for
            // this line.
            if (!record)
                return !failed;
            // A failed push frees the record and carries on, so that VG is left out without
            // failing the run.
            if (vgsmith::WithAddress(list, [&](LVMVgSbList **head) { return vgsmith::VgSbListPush(head, record); }) < 0) {
                SLIBSzListFree(record->pv_paths);
                free(record);
                return true;
            }
            ++count;
            return true;
        };
        if (vgsmith::ReadToolLines(kListVgs, on_line) < 0) {
            SLIB_LOG_AT(LOG_ERR, "Failed to do '%s'", slib::command_text(kListVgs).c_str());
            return -1;
        }
        // The callback cannot return an error code itself, so the flag it set is checked after the
        // run.
        if (failed)
            return -1;
        if (count > 0)
            *out = list.release();
        return count;
    });
}
