/*
 * Lists every PV that pvs reports as a linked list of parsed records, newest line first because
 * each one is pushed at the head. Returns the record count; 0 with *out set to null when pvs
 * prints nothing; or -1.
 */
#include <cstdlib>
#include <string>

#include "lvm_internal.h"

extern "C" int LVMPvSbEnum(LVMPvSbList **out)
{
    if (!out) {
        SLIB_LOG_AT(LOG_ERR, "Bad parameters");
        return -1;
    }
    return SLIB_NO_THROW(-1, [&]() -> int {
        const vgsmith::Argv argv{"/sbin/pvs", "--noheading", "-o", "pv_name,vg_name,vg_uuid", "--separator", "|"};
        std::unique_ptr<LVMPvSbList, vgsmith::PvSbListDeleter> list;
        int count = 0;
        bool failed = false;
        auto on_line = [&](std::string_view line) {
            auto *record = static_cast<LVMPvSb *>(calloc(1, sizeof(LVMPvSb)));
            if (!record) {
                SLIB_LOG_AT(LOG_ERR, "Failed to calloc, errno=%m");
                failed = true;
                // Returning false stops the reading; failed then makes the whole call return -1
                // even though the tool ran.
                return false;
            }
            std::string text(line);
            LVMPvParseLine(text.c_str(), record);
            // WithAddress lets the push move the list head while list keeps owning it; on failure
            // record never entered the list, so it is freed here.
            if (vgsmith::WithAddress(list, [&](LVMPvSbList **head) { return LVMPvSbListPush(head, record); }) < 0) {
                free(record);
                failed = true;
                return false;
            }
            ++count;
            return true;
        };
        if (vgsmith::ReadToolLines(argv, on_line) < 0) {
            SLIB_LOG_AT(LOG_ERR, "Failed to do '%s'", slib::command_text(argv).c_str());
            return -1;
        }
        // On any failure list frees every record pushed so far, and *out is not written.
        if (failed)
            return -1;
        *out = list.release();
        return count;
    });
}
