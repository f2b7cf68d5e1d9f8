/*
 * Encodes event fields as one little-endian record: a fixed head holding the total length,
 * severity, time, event code and the length of each string, followed by the six strings back to
 * back without terminators. Fields too long to fit come back as an empty vector.
 */
#include <cstring>

#include "log_internal.h"

namespace slib::events {

std::vector<unsigned char> encode_record(const EventFields &fields)
{
    const std::string *strings[] = {&fields.program, &fields.user,    &fields.text[0],
                                    &fields.text[1], &fields.text[2], &fields.text[3]};
    size_t length = kRecordHeadSize;
    for (const std::string *s : strings)
        length += s->size();
    // The length is checked against the record maximum before anything is allocated. Callers take
    // an empty result to mean the record is too long.
    if (length > KIVO_LOG_RECORD_MAX)
        return {};

    std::vector<unsigned char> record(length);
    unsigned char *head = record.data();
    put_u16(head + 0, static_cast<uint32_t>(length));
    put_u16(head + 2, fields.severity);
    put_u32(head + 4, fields.time);
    put_u16(head + 8, static_cast<uint32_t>(fields.program.size()));
    put_u16(head + 10, static_cast<uint32_t>(fields.user.size()));
    put_u32(head + 12, fields.event_code);
    // The four text lengths go at offsets 16, 18, 20 and 22, which are the same offsets that
    // decode reads.
    for (int i = 0; i < 4; ++i)
        put_u16(head + 16 + 2 * i, static_cast<uint32_t>(fields.text[i].size()));
    unsigned char *at = head + kRecordHeadSize;
    for (const std::string *s : strings) {
        std::memcpy(at, s->data(), s->size());
        at += s->size();
    }
    return record;
}

} // namespace slib::events
