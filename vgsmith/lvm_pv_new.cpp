#include <cstdlib>
#include <cstring>

#include "lvm_internal.h"

extern "C" int LVMPvNew(const char *const *pair, LVMPv **out)
{
    if (!out || !pair || !pair[0] || !pair[1]) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    auto *pv = static_cast<LVMPv *>(calloc(1, sizeof(LVMPv)));
    if (!pv) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        SLIB_LOG_AT(LOG_DEBUG, "Failed to create PV: path=%s, status=%s, errno=%m", pair[0], pair[1]);
        return -1;
    }
    vgsmith::CopyField(pv->path, sizeof(pv->path), pair[0]);
    // Only "missing" marks a PV as gone; the blank of lvm.conf and any other word read as present.
    pv->status = std::strcmp(pair[1], "missing") == 0 ? LVM_PV_MISSING : LVM_PV_NORMAL;
    *out = pv;
    return 0;
}
