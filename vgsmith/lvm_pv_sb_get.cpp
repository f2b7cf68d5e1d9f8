/*
 * Reads the pvs record of one device, keeping only the first output line and parsing it into a
 * newly allocated LVMPvSb. Returns 1 with *out set, 0 with *out unchanged when pvs printed
 * nothing, or -1 if pvs could not start or allocation failed.
 */
#include <cstdlib>
#include <string>

#include "lvm_internal.h"

extern "C" int LVMPvSbGet(const char *device, LVMPvSb **out)
{
    if (!vgsmith::IsToolOperand(device) || !out) {
        SLIB_LOG_AT(LOG_ERR, "Bad parameters");
        return -1;
    }
    return SLIB_NO_THROW(-1, [&]() -> int {
        const vgsmith::Argv argv{"/sbin/pvs", "--noheading", "-o", "pv_name,vg_name,vg_uuid", "--separator", "|", device};
        std::string first;
        bool seen = false;
        auto on_line = [&](std::string_view line) {
            first = line;
            seen = true;
            // Returning false stops after the first line.
            return false;
        };
        if (vgsmith::ReadToolLines(argv, on_line) < 0) {
            SLIB_LOG_AT(LOG_ERR, "Failed to do '%s'", slib::command_text(argv).c_str());
            return -1;
        }
        if (!seen)
            return 0;
        auto *record = static_cast<LVMPvSb *>(calloc(1, sizeof(LVMPvSb)));
        if (!record) {
            SLIB_LOG_AT(LOG_ERR, "Failed to calloc for '%s', errno=%m", device);
            return -1;
        }
        LVMPvParseLine(first.c_str(), record);
        *out = record;
        return 1;
    });
}
