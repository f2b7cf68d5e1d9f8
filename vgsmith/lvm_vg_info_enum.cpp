/*
 * Builds a linked list of VG records from the sections of an ini-style file. LVMVgPathEnum
 * supplies the section names, LVMVgInfoGet reads each section into a record, and LVMVgListPush
 * prepends that record, so the list ends up in reverse section order. Returns the number of
 * records and sets *out only when that number is positive.
 */
#include "lvm_internal.h"

extern "C" int LVMVgInfoEnum(const char *file, LVMVgList **out)
{
    if (!file || !out) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    vgsmith::ListPtr names(PslSLIBSzListAlloc(1024));
    if (!names) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to PslSLIBSzListAlloc, errno=%d", SLIBErrorGet());
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    // The callee gets the address of the owned list pointer, so it can fill the list in place.
    int enumerated = vgsmith::WithAddress(names, [&](SLIBSTRLIST **pp) { return LVMVgPathEnum(file, pp); });
    if (enumerated < 0) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to LVMVgPathEnum(%s), errno=%d", file, SLIBErrorGet());
        SLIB_ERR(ERR_QUERY_FAILED);
        return -1;
    }
    std::unique_ptr<LVMVgList, vgsmith::VgListDeleter> list;
    int count = 0;
    for (int i = 0; i < vgsmith::ListCount(names.get()); ++i) {
        const char *name = SLIBSzListGet(names.get(), i);
        LVMVgInfo *record = nullptr;
        int got = name ? LVMVgInfoGet(file, name, &record) : -1;
        // A listed section that reads as absent holds no entry: it names no VG.
        if (got == 0)
            continue;
        if (got < 0) {
            SLIB_LOG_AT(LOG_DEBUG, "Failed to LVMVgInfoGet(%s, %s), errno=0x%X", file, name ? name : "NULL",
                        SLIBErrorGet());
            SLIB_ERR(ERR_QUERY_FAILED);
            return -1;
        }
        // Until the push succeeds the list does not hold the record, so the record is freed here.
        if (vgsmith::WithAddress(list, [&](LVMVgList **head) { return LVMVgListPush(head, record); }) < 0) {
            LVMVgInfoFree(record);
            return -1;
        }
        ++count;
    }
    // On zero records *out is left as the caller set it.
    if (count > 0)
        *out = list.release();
    return count;
}
