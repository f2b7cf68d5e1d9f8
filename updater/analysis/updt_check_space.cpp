/*
 * Decides whether the system area has room for an update. The available size comes from the RAID
 * array when RAID is supported. Otherwise it is the size of /dev/hda1, replaced by a fixed sector
 * count when UPDTWillResize says that partition will be resized. A 10240 KB extraction reserve is
 * added to the need. Returns 1 when there is room, and 0 when there is not or the size is unknown.
 */
#include <climits>
#include <cstdint>

#include <sdk/raid.h>

#include "analysis/analysis.h"
#include "run/run.h"

namespace {

constexpr long long kExtractReserveKB = 10240;
constexpr long long kResizedSystemSectors = 722862;

bool RaidAvailableKB(unsigned long &available)
{
    KIVO_RAID_INFO *info = nullptr;
    const int got = KIVORaidInfoGet("/dev/md0", &info);
    if (got != 1) {
        UPDT_LOG_AT(LOG_ERR, "Failed to get RAID info, err=%d, errno=0x%X", got, SLIBErrorGet());
        KIVORaidInfoFree(info);
        return false;
    }
    available = static_cast<uint32_t>(info->array_size >> 10);
    KIVORaidInfoFree(info);
    return true;
}

bool PartitionAvailableKB(unsigned long &available)
{
    long long size = RCPartitionConfigs(1, "/dev/hda", nullptr, nullptr);
    if (size < 0) {
        UPDT_LOG_AT(LOG_ERR, "RCPartitionConfigs(/dev/hda1) failed");
        return false;
    }
    if (UPDTWillResize(static_cast<unsigned long long>(size))) {
        size = kResizedSystemSectors;
    }
    // Halving turns sectors into KB: for example, 722862 sectors gives 361431 KB.
    available = static_cast<uint32_t>(size / 2);
    return true;
}

}  // namespace

extern "C" int UPDTCheckSpace(long long neededKB)
{
    unsigned long available = 0;
    const bool known = KIVOConfSupportRAID() ? RaidAvailableKB(available) : PartitionAvailableKB(available);
    if (!known) {
        return 0;
    }
    // A negative or overflowing size in the package cannot be honoured.
    if (neededKB < 0 || neededKB > LLONG_MAX - kExtractReserveKB) {
        UPDT_LOG_AT(LOG_ERR, "System Partition is not sufficient. (%lu < %lld)", available, neededKB);
        return 0;
    }
    // For example, a neededKB of 300000 requires 310240 KB to be available.
    const long long needed = neededKB + kExtractReserveKB;
    if (needed > static_cast<long long>(available)) {
        UPDT_LOG_AT(LOG_ERR, "System Partition is not sufficient. (%lu < %lld)", available, needed);
        return 0;
    }
    return 1;
}
