#include <sdk/internal/section_name.h>

#include "backup_internal.h"

namespace slib::backup {

std::string_view set_name_of(std::string_view header) noexcept
{
    // The name after the first "[" is cut to the buffer before its end at the last "]" is
    // looked for.
    const auto open = header.find('[');
    const size_t start = open == std::string_view::npos ? 0 : open + 1;
    return slib::section_name_of(header.substr(0, start + kSetNameSize - 1));
}

} // namespace slib::backup
