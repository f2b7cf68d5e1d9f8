/*
 * Finds an FIS directory record by name and patches its placement fields. The search stops at the
 * directory's end marker. Each record is copied out and back with memcpy, so the span needs no
 * alignment.
 */
#include <strings.h>

#include <cstring>

#include "fis_record.h"

namespace kport {

FisPatch patch_fis_record(std::span<char> records, const KernelFisEntryUpdate &entry)
{
    const size_t wanted = strnlen(entry.name, sizeof entry.name);
    // at never exceeds records.size(), so the subtraction cannot wrap. A trailing partial record
    // fails the test.
    for (size_t at = 0; records.size() - at >= sizeof(KernelFisRecord); at += sizeof(KernelFisRecord)) {
        KernelFisRecord record;
        std::memcpy(&record, records.data() + at, sizeof record);
        // A name whose first byte is 0xFF marks the directory's end.
        if (static_cast<unsigned char>(record.name[0]) == 0xFF)
            return FisPatch::ended;
        // The lengths must match first, so "boot" does not match "bootloader" by prefix.
        if (strnlen(record.name, sizeof record.name) != wanted || strncasecmp(record.name, entry.name, wanted) != 0)
            continue;
        record.flash_base = entry.flash_base;
        record.size = entry.size;
        record.data_length = entry.data_length;
        std::memcpy(records.data() + at, &record, sizeof record);
        return FisPatch::patched;
    }
    return FisPatch::absent;
}

}  // namespace kport
