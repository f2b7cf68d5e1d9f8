#include <climits>

#include "stock.h"

namespace kport::stock {

bool md_sync_status_parse(std::string_view action, std::string_view completed, KernelMdSyncStatus &status)
{
    KernelMdSyncStatus reply{};
    for (std::string_view running : {"resync", "recover", "check", "repair", "reshape"})
        if (action == running)
            reply.active = 1;
    if (completed != "none" && completed != "delayed") {
        uint64_t done = 0;
        uint64_t total = 0;
        if (!parse_decimal_pair(completed, " / ", done, total))
            return false;
        // Large arrays count more sectors than an int holds: both halve together, and work
        // done stays visible as work done.
        const bool started = done != 0;
        while (total > INT32_MAX || done > INT32_MAX) {
            total >>= 1;
            done >>= 1;
        }
        reply.value1 = static_cast<int32_t>(started && done == 0 ? 1 : done);
        reply.value2 = static_cast<int32_t>(total);
    }
    status = reply;
    return true;
}

}  // namespace kport::stock
