/*
 * Takes the name from a section header and returns it only when it is shorter than kSetNameSize,
 * the same limit the set writer enforces.
 */
#include <sdk/internal/section_name.h>

#include "backup_internal.h"

namespace slib::backup {

std::optional<std::string_view> set_name_of(std::string_view header) noexcept
{
    const std::string_view name = slib::section_name_of(header, header.size());
    if (name.size() >= kSetNameSize)
        return std::nullopt;
    return name;
}

} // namespace slib::backup
