// One backup set record as one heap block: the record, then its texts.
#pragma once

#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <string_view>
#include <vector>

#include "backup_internal.h"

namespace slib::backup {

// Sizes one calloc'ed block for the record plus each text with its terminator. It copies the name
// and texts after the record and points the record's fields at them, so one free releases
// everything.
template <class Record>
Record *alloc_set_record(const char *name, const SLIBSTRHASH *pairs, std::span<const IntField<Record>> ints,
                         std::span<const TextField<Record>> texts)
{
    if (name == nullptr || *name == '\0' || pairs == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    const auto value_of = [&](const char *key) {
        const char *value = SzSLIBSzHashGetValue(pairs, key);
        return std::string_view(value != nullptr ? value : "");
    };
    // For example, name "home" and text values "usb" and an absent key give sizeof(Record)+5+4+1
    // bytes.
    size_t size = sizeof(Record) + std::strlen(name) + 1;
    for (const auto &field : texts)
        size += value_of(field.key).size() + 1;
    // calloc zeroes the block, so each copied text is already terminated: place skips one byte
    // past each text.
    Malloced<char> block(static_cast<char *>(std::calloc(1, size)));
    if (!block) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    auto *record = reinterpret_cast<Record *>(block.get());
    char *next = block.get() + sizeof(Record);
    const auto place = [&](std::string_view text) {
        char *start = next;
        std::memcpy(start, text.data(), text.size());
        next += text.size() + 1;
        return start;
    };
    record->name = place(name);
    for (const auto &field : texts)
        record->*field.member = place(value_of(field.key));
    for (const auto &field : ints) {
        const char *value = SzSLIBSzHashGetValue(pairs, field.key);
        // An absent key takes field.fallback; a present one is parsed and clamped by stored_int.
        record->*field.member = value != nullptr ? stored_int(value) : field.fallback;
    }
    // Ownership passes to the caller here; an earlier return frees the block instead.
    static_cast<void>(block.release());
    return record;
}

// The fields of a record as entries of its section; a text field left NULL is "".
template <class Record>
int put_set_fields(SLIBSTRHASH **hash, const Record &set, std::type_identity_t<std::span<const IntField<Record>>> ints,
                   std::type_identity_t<std::span<const TextField<Record>>> texts)
{
    for (const auto &field : texts) {
        const char *value = set.*field.member;
        if (SLIBSzHashSetValue(hash, field.key, value != nullptr ? value : "") < 0)
            return -1;
    }
    for (const auto &field : ints) {
        // Integers are written as decimal text, the form stored_int reads back.
        if (SLIBSzHashSetValue(hash, field.key, std::to_string(set.*field.member).c_str()) < 0)
            return -1;
    }
    return 0;
}

} // namespace slib::backup
