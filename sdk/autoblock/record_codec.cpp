#include <cstring>

#include "autoblock_internal.h"

namespace slib::autoblock {

// The time is a fixed little-endian field, so the list reads the same on every host; the
// address keeps the byte order the C library's conversion stores.
Record decode_record(const unsigned char *bytes)
{
    Record record{};
    record.blockedAt = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                       static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    std::memcpy(&record.address, bytes + 4, sizeof(record.address));
    return record;
}

void encode_record(const Record &record, unsigned char *bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(record.blockedAt >> (8 * i));
    std::memcpy(bytes + 4, &record.address, sizeof(record.address));
}

bool record_current(const Record &record, int64_t now, int64_t expireSeconds)
{
    if (record.blockedAt == 0 || record.address == 0)
        return false;
    return expireSeconds == 0 || static_cast<int64_t>(record.blockedAt) + expireSeconds > now;
}

} // namespace slib::autoblock
