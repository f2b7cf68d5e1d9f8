#include <sdk/internal/section_name.h>

#include "backup_internal.h"

namespace slib::backup {

std::string_view set_name_of(std::string_view header) noexcept
{
    return slib::section_name_of(header, kSetNameSize - 1);
}

} // namespace slib::backup
