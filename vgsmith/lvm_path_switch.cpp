/*
 * Converts between numbered LVM device paths by reading the number after "/dev/vg" and printing it
 * into another form. Returns 1 when buffer was written, 0 when source does not fit the pattern,
 * and -1 for bad arguments.
 */
#include <climits>
#include <cstdio>

#include "lvm_internal.h"

extern "C" int LVMPathSwitch(const char *source, int conversion, char *buffer, int size)
{
    if (!source || !buffer || size <= 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    auto out = static_cast<size_t>(size);
    int n = 0;
    switch (conversion) {
    case LVM_PATH_LV_TO_VG:
        if (!vgsmith::MatchNumbered(source, "/dev/vg", "/lv", &n))
            return 0;
        // snprintf cuts the result to size - 1 characters, and 1 is returned even when it was cut.
        snprintf(buffer, out, "/dev/vg%d", n);
        return 1;
    case LVM_PATH_VG_TO_LV:
        // With an empty tail anything after the digits is accepted, so "/dev/vg3/lv" also gives
        // "/dev/vg3/lv".
        if (!vgsmith::MatchNumbered(source, "/dev/vg", "", &n))
            return 0;
        snprintf(buffer, out, "/dev/vg%d/lv", n);
        return 1;
    case LVM_PATH_LV_TO_MD:
        // vgN lies on md(N+1); a number with no successor has no md device.
        if (!vgsmith::MatchNumbered(source, "/dev/vg", "/lv", &n) || n == INT_MAX)
            return 0;
        snprintf(buffer, out, "/dev/md%d", n + 1);
        return 1;
    case LVM_PATH_VG_TO_MAPPER:
        if (!vgsmith::MatchNumbered(source, "/dev/vg", "", &n))
            return 0;
        snprintf(buffer, out, "/dev/mapper/vg%d-lv", n);
        return 1;
    // An unknown conversion returns 1 without writing to buffer.
    default:
        return 1;
    }
}
