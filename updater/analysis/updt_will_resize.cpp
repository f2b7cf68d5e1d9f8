/*
 * Gives 1 only when /dev/hda partition 3 starts past sector 1333331 and the size matches one of
 * two listed sector counts. A failed lookup gives 0.
 */
#include "analysis/analysis.h"
#include "run/run.h"

namespace {
constexpr unsigned long kLastFixedStart = 1333331;
constexpr unsigned long long kResizableSizes[] = {273042, 530082};
}  // namespace

extern "C" int UPDTWillResize(unsigned long long sizeSectors)
{
    unsigned long start = 0;
    if (RCPartitionConfigs(3, "/dev/hda", &start, nullptr) < 0) {
        UPDT_LOG_AT(LOG_ERR, "RCPartitionConfigs(/dev/hda3) failed");
        return 0;
    }
    // A start of exactly 1333331 still counts as fixed.
    if (start <= kLastFixedStart) {
        UPDT_LOG_AT(LOG_ERR, "System Partition is not resizeable. (%lu)", start);
        return 0;
    }
    for (const unsigned long long size : kResizableSizes) {
        if (sizeSectors == size) {
            return 1;
        }
    }
    return 0;
}
