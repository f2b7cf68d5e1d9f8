/*
 * Sets readahead and stripe cache size on a device whose path starts with "/dev/md"; the first
 * setting that fails stops the rest.
 */
#include "lvm_internal.h"

extern "C" int LVMTuningPerformance(const char *md_path)
{
    if (!vgsmith::HasPrefix(md_path, "/dev/md")) {
        SLIB_LOG_AT(LOG_ERR, "illegal device path: %s ", md_path ? md_path : "NULL");
        return -1;
    }
    if (KIVOBlkDevReadaheadSet(md_path, LVM_MD_READAHEAD) < 0)
        return -1;
    if (KIVORaidMdStripeCacheSizeSet(md_path, LVM_MD_STRIPE_CACHE) < 0)
        return -1;
    return 0;
}
