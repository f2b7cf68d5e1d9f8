/*
 * Reports an md array's stripe width, as StripeWidthKiB computes it from the RAID type, the disk
 * count and the chunk size read from sysfs. RAID 1 and linear arrays return 0. Unknown types and
 * read failures return -1.
 */
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sdk/raid.h>

#include "lvm_internal.h"

namespace {

// Used by the owning pointer so the info is released with KIVORaidInfoFree on every return path.
struct RaidInfoDeleter {
    void operator()(KIVO_RAID_INFO *info) const { KIVORaidInfoFree(info); }
};

} // namespace

extern "C" int KIVORaidMdStripeSizeGet(const char *md_path)
{
    if (!md_path) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    KIVO_RAID_INFO *raw = nullptr;
    if (KIVORaidInfoGet(md_path, &raw) <= 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    std::unique_ptr<KIVO_RAID_INFO, RaidInfoDeleter> info(raw);
    if (info->type == KIVO_RAID_TYPE_RAID1 || info->type == KIVO_RAID_TYPE_LINEAR)
        return 0;
    // Called first with a zero chunk only to learn whether the type is known, before sysfs is
    // read.
    if (vgsmith::StripeWidthKiB(info->type, info->raid_disks, 0) < 0) {
        SLIB_LOG_AT(LOG_ERR, "unknown raid type [%d]", info->type);
        return -1;
    }
    const char *slash = std::strrchr(info->path, '/');
    // For example, the path /dev/md2 gives md2 and reads /sys/block/md2/md/chunk_size.
    const char *name = slash ? slash + 1 : info->path;
    char sysfs[256];
    snprintf(sysfs, sizeof(sysfs), "/sys/block/%s/md/chunk_size", name);
    char line[1024] = "";
    // An open failure returns at once. Other read errors clear the line so the empty check below
    // reports them.
    if (KIVORaidFileReadLine(sysfs, line, sizeof(line)) < 0) {
        if (SLIBErrorGet() == ERR_OPEN_FAILED)
            return -1;
        line[0] = '\0';
    }
    if (!line[0]) {
        SLIB_LOG_AT(LOG_ERR, "failed to get value from '%s'", sysfs);
        return -1;
    }
    // The value is parsed as decimal, and any text after the digits is ignored.
    std::uint64_t chunk = std::strtoull(line, nullptr, 10);
    return vgsmith::StripeWidthKiB(info->type, info->raid_disks, chunk);
}
