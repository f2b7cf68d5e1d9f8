#include "lvm_internal.h"

namespace {

// Sets one value per PV, then the uuid. False when the hash could not grow.
bool FillSection(vgsmith::HashPtr &hash, const LVMVgInfo *record, bool status_words)
{
    auto set = [&](const char *key, const char *value) {
        return vgsmith::WithAddress(hash, [&](SLIBSTRHASH **pp) { return SLIBSzHashSetValue(pp, key, value); }) >= 0;
    };
    for (const LVMPvList *element = record->pv_list; element; element = element->next) {
        const LVMPv *pv = element->pv;
        if (!pv)
            continue;
        const char *value = !status_words ? " " : pv->status == LVM_PV_MISSING ? "missing" : "normal";
        if (!set(pv->path, value))
            return false;
    }
    return set("uuid", record->uuid);
}

} // namespace

extern "C" int LVMVgInfoSet(const char *vg_name, const LVMVgInfo *record)
{
    if (!vg_name || !record) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    vgsmith::HashPtr hash(SLIBSzHashAlloc(1024));
    if (!hash) {
        SLIB_LOG_AT(LOG_ERR, "Failed to allocate hash for %s, errno=0x%X", vg_name, SLIBErrorGet());
        return -1;
    }
    // A section missing some of its PVs would lose them for good: write none then.
    if (!FillSection(hash, record, false)) {
        SLIB_LOG_AT(LOG_ERR, "Failed to allocate hash for %s, errno=0x%X", vg_name, SLIBErrorGet());
        return -1;
    }
    LVMVgInfoFileSet(LVM_CONF_PATH, vg_name, hash.get());
    if (!FillSection(hash, record, true)) {
        SLIB_LOG_AT(LOG_ERR, "Failed to allocate hash for %s, errno=0x%X", vg_name, SLIBErrorGet());
        return -1;
    }
    LVMVgInfoFileSet(LVM_STATUS_PATH, vg_name, hash.get());
    return 0;
}
