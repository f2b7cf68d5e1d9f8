

/*
 * True when text holds a line break or, if extra is not empty, any character of extra.
 */
#include "group_internal.h"

namespace slib::accounts::group {

bool breaks_field(std::string_view text, std::string_view extra)
{
    return text.find_first_of("\n\r") != std::string_view::npos ||
           (!extra.empty() && text.find_first_of(extra) != std::string_view::npos);
}

} // namespace slib::accounts::group
