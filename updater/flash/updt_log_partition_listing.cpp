/*
 * Logs the record count, then each record's name, flash base, size and data length.
 */
#include <string_view>

#include "flash/flash.h"
#include "run/run.h"

extern "C" void UPDTLogPartitionListing(const FIS_DIR_ENTRY *listing, int records)
{
    SLIBLog(LOG_ERR, "number of partitions = [%d]", records);
    for (int i = 0; i < records; ++i) {
        const std::string_view name = flash::fis_name(listing[i]);
        // %.*s prints the name by its length, so the name need not be NUL-terminated.
        SLIBLog(LOG_ERR, "[%.*s]  0x%08lX  0x%08lX  0x%08lX\n", static_cast<int>(name.size()), name.data(),
                static_cast<unsigned long>(listing[i].flash_base), static_cast<unsigned long>(listing[i].size),
                static_cast<unsigned long>(listing[i].data_length));
    }
}
