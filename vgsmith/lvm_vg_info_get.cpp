/*
 * Reads one section of a file into a newly allocated VG record. It fetches the section's key/value
 * hash, lists its keys and passes each pair to TakeKey. Returns 1 with *out set, 0 when the file
 * or the section is missing or empty, and -1 on error. On every failure path the record stays with
 * its owning pointer and is not handed out.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sdk/conf.h>

#include "lvm_internal.h"

namespace {

using vgsmith::ListPtr;
using vgsmith::PvPtr;
using vgsmith::VgInfoPtr;

// Takes a uuid key or a /dev/md... key of the section into the record; other keys are dropped.
int TakeKey(LVMVgInfo *record, const char *key, const char *value)
{
    // This is a prefix match: any key that begins with uuid sets the field, and a later such key
    // overwrites an earlier one.
    if (std::strncmp(key, "uuid", 4) == 0) {
        vgsmith::CopyField(record->uuid, sizeof(record->uuid), value);
        return 0;
    }
    // For example, the key /dev/md2 with the value normal becomes one PV, with the key as its path
    // and the value as its status word.
    if (std::strncmp(key, "/dev/md", 7) != 0)
        return 0;
    const char *pair[2] = {key, value};
    LVMPv *raw = nullptr;
    if (LVMPvNew(pair, &raw) < 0) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to create PV: path=%s, status=%s, errno=%d", key, value, SLIBErrorGet());
        return -1;
    }
    PvPtr pv(raw);
    if (LVMPvListPush(&record->pv_list, pv.get()) < 0)
        return -1;
    // Each successful push is counted here, so pv_count stays equal to the length of pv_list.
    record->pv_count++;
    return 0;
}

} // namespace

extern "C" int LVMVgInfoGet(const char *file, const char *vg_name, LVMVgInfo **out)
{
    if (!file || !vg_name || !out) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // A missing file is no error: it reads like an absent section and returns 0.
    if (access(file, F_OK) != 0) {
        if (errno == ENOENT)
            return 0;
        SLIB_LOG_AT(LOG_DEBUG, "Failed to access %s, errno=%m", file);
        SLIB_ERR(ERR_QUERY_FAILED);
        return -1;
    }
    vgsmith::HashPtr hash(SLIBSzHashAlloc(1024));
    if (!hash) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    int entries = vgsmith::WithAddress(hash, [&](SLIBSTRHASH **pp) { return SLIBFileGetSection(file, vg_name, pp); });
    if (entries < 0) {
        SLIB_ERR(ERR_QUERY_FAILED);
        return -1;
    }
    // An empty section also returns 0, so LVMVgInfoEnum skips it rather than failing.
    if (entries == 0)
        return 0;
    ListPtr keys(PslSLIBSzListAlloc(1024));
    if (!keys) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to PslSLIBSzListAlloc, errno=%d", SLIBErrorGet());
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    // Because calloc zeroes the record, a section with no uuid key leaves uuid empty, and pv_count
    // and pv_list start at zero and null.
    VgInfoPtr record(static_cast<LVMVgInfo *>(calloc(1, sizeof(LVMVgInfo))));
    if (!record) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to calloc, errno=%m");
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    int enumerated = vgsmith::WithAddress(keys, [&](SLIBSTRLIST **pp) { return SLIBSzHashEnumKey(hash.get(), pp); });
    if (enumerated < 0) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to SLIBSzHashEnumKey, errno=%d", SLIBErrorGet());
        SLIB_ERR(ERR_QUERY_FAILED);
        return -1;
    }
    // The name is the requested section name, not a value read from the file.
    vgsmith::CopyField(record->name, sizeof(record->name), vg_name);
    for (int i = 0; i < vgsmith::ListCount(keys.get()); ++i) {
        const char *key = SLIBSzListGet(keys.get(), i);
        const char *value = key ? SzSLIBSzHashGetValue(hash.get(), key) : nullptr;
        // Keys without a value are skipped. A TakeKey failure returns -1 and drops the whole
        // record.
        if (key && value && TakeKey(record.get(), key, value) < 0)
            return -1;
    }
    *out = record.release();
    return 1;
}
