/*
 * Reads the two-byte length at an offset and says whether a record, an end marker or a broken slot
 * is there.
 */
#include "log_internal.h"

namespace slib::events {

Slot slot_at(int fd, uint64_t file_size, uint32_t offset, uint16_t &length) noexcept
{
    // Fewer than kMarkerSize bytes left count as a marker without a read, as does a stored length
    // of zero.
    if (static_cast<uint64_t>(offset) + kMarkerSize > file_size)
        return Slot::marker;
    unsigned char field[2];
    if (!read_at(fd, offset, field, sizeof field))
        return Slot::read_error;
    length = get_u16(field);
    if (length == 0)
        return Slot::marker;
    // The 64-bit sum keeps offset plus length from wrapping around.
    if (length < kRecordHeadSize || static_cast<uint64_t>(offset) + length > file_size)
        return Slot::broken;
    return Slot::record;
}

} // namespace slib::events
