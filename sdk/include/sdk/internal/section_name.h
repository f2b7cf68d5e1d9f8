// The name in a section header line of a section file: the text after the first "[" (the whole
// line when it has none), cut to at most max bytes, then up to its last "]". Shared by the
// readers of smb.conf and of the backup set files, which both take names this way.
#pragma once

#include <cstddef>
#include <string_view>

namespace slib {

inline std::string_view section_name_of(std::string_view line, size_t max) noexcept
{
    const auto open = line.find('[');
    if (open != std::string_view::npos)
        line.remove_prefix(open + 1);
    line = line.substr(0, max);
    const auto close = line.rfind(']');
    if (close != std::string_view::npos)
        line = line.substr(0, close);
    return line;
}

} // namespace slib
