/*
 * Creates a logical volume named lv_name that takes all of the VG's extents, by running lvcreate
 * directly with a fixed readahead; a name starting with '-' is refused.
 */
#include "lvm_internal.h"

extern "C" int LVMLvCreate(const char *vg_path, const char *lv_name)
{
    if (!vgsmith::IsToolOperand(vg_path) || !lv_name || !lv_name[0] || lv_name[0] == '-') {
        SLIB_LOG_AT(LOG_ERR, "Bad parameters");
        return -1;
    }
    return SLIB_NO_THROW(-1, [&]() -> int {
        const vgsmith::Argv argv{"/sbin/lvcreate", "-C", "y", "--readahead", "19456", vg_path, "-n", lv_name, "-l100%VG"};
        if (!vgsmith::RunTool(argv).succeeded()) {
            SLIB_LOG_AT(LOG_ERR, "Failed to '%s'", slib::command_text(argv).c_str());
            return -1;
        }
        return 0;
    });
}
