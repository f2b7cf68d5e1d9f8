/*
 * Checks that a FIS directory keeps every partition inside the flash with no two partitions
 * overlapping. extents makes one extent per directory record and, when planned is set, puts the
 * plan's start and size in place of the record's for each partition the plan names. flash_end
 * takes the end of the flash from the FIS Directory record. layout_fits then tests each extent
 * against that end and against each later extent, logging under the caller's name and stopping at
 * the first problem.
 */
#include <vector>

#include "flash/flash.h"
#include "run/run.h"

namespace flash {
namespace {

// The name views point into the listing, so an extent is valid only while the listing is.
struct Extent {
    std::string_view name;
    uint64_t start;
    uint64_t size;
};

// The directory's records, with the plan's place for each partition it plans.
std::vector<Extent> extents(const FIS_DIR_ENTRY *listing, int count, bool planned)
{
    std::vector<Extent> list;
    for (int i = 0; i < count; ++i) {
        Extent extent{fis_name(listing[i]), listing[i].flash_base, listing[i].size};
        for (int row = 0; planned && row < UPDTState()->nPatchInfo; ++row) {
            const UPDT_PATCH_INFO &plan = UPDTPlanRows()[row];
            if (same_name(plan.part, extent.name)) {
                extent.start = plan.start;
                extent.size = plan.size;
                break;
            }
        }
        list.push_back(extent);
    }
    return list;
}

// The FIS directory lies at the top of the flash.
uint64_t flash_end(const FIS_DIR_ENTRY *listing, int count)
{
    for (int i = 0; i < count; ++i) {
        if (same_name(fis_name(listing[i]), "FIS Directory"))
            return uint64_t(listing[i].flash_base) + listing[i].size;
    }
    return 0;
}

// Ranges are half-open: [0,0x10000) and [0x10000,0x20000) touch without overlapping. An extent of
// size 0 overlaps nothing.
bool overlap(const Extent &a, const Extent &b)
{
    return a.size != 0 && b.size != 0 && a.start < b.start + b.size && b.start < a.start + a.size;
}

} // namespace

bool layout_fits(const char *caller, const FIS_DIR_ENTRY *listing, int count, bool planned)
{
    // With no FIS Directory record, end is 0, so any extent with a nonzero start plus size fails
    // the bounds check below.
    const uint64_t end = flash_end(listing, count);
    const std::vector<Extent> list = extents(listing, count, planned);
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string a(list[i].name);
        if (list[i].start + list[i].size > end) {
            SLIB_LOG_AS(caller, LOG_ERR, "partition [%s] lies outside the flash", a.c_str());
            return false;
        }
        for (size_t j = i + 1; j < list.size(); ++j) {
            if (overlap(list[i], list[j])) {
                const std::string b(list[j].name);
                SLIB_LOG_AS(caller, LOG_ERR, "partitions [%s] and [%s] overlap", a.c_str(), b.c_str());
                return false;
            }
        }
    }
    return true;
}

} // namespace flash
