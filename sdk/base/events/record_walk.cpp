/*
 * Walks the records of a log ring in order, starting at its start position, with one record per
 * call. In a wrapped ring the walk goes back to just after the header once.
 */
#include "log_internal.h"

namespace slib::events {

// Returns 1 with the record's offset and length, 0 once pos_ reaches the ring end, and -1 with an
// error code on a read failure or a damaged slot.
int RecordWalk::next(uint32_t &offset, uint16_t &length) noexcept
{
    while (pos_ != ring_.end) {
        uint16_t size = 0;
        Slot slot = slot_at(fd_, size_, pos_, size);
        if (slot == Slot::read_error) {
            SLIB_ERR(ERR_READ_FAILED);
            return -1;
        }
        // In a wrapped ring, a marker ends the tail part and the walk jumps to the first byte
        // after the header. A second marker is not followed and counts as damage below.
        if (slot == Slot::marker && ring_.wrapped() && !passed_marker_) {
            passed_marker_ = true;
            pos_ = kHeaderSize;
            continue;
        }
        // A record may not run over the end of the live area.
        if (slot != Slot::record || (pos_ < ring_.end && pos_ + size > ring_.end)) {
            SLIB_ERR(ERR_MALFORMED);
            return -1;
        }
        offset = pos_;
        length = size;
        pos_ += size;
        return 1;
    }
    return 0;
}

} // namespace slib::events
