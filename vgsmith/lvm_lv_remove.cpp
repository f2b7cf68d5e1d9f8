/*
 * Force-removes one logical volume, passed to lvremove as one "vg_path/lv_name" operand, for
 * example "/dev/vg1/lv".
 */
#include "lvm_internal.h"

extern "C" int LVMLvRemove(const char *vg_path, const char *lv_name)
{
    // A name starting with '-' is accepted here, since it only reaches lvremove after vg_path and
    // "/".
    if (!vgsmith::IsToolOperand(vg_path) || !lv_name || !lv_name[0]) {
        SLIB_LOG_AT(LOG_ERR, "Bad parameters");
        return -1;
    }
    return SLIB_NO_THROW(-1, [&]() -> int {
        const vgsmith::Argv argv{"/sbin/lvremove", "-f", std::string(vg_path) + "/" + lv_name};
        if (!vgsmith::RunTool(argv).succeeded()) {
            SLIB_LOG_AT(LOG_ERR, "Failed to lvremove %s/%s", vg_path, lv_name);
            return -1;
        }
        return 0;
    });
}
