/*
 * Field helpers: parse_int reads a whole field as a decimal int, using empty_value for an empty
 * field, and rejects "12a" or overflow. field_is_safe rejects a colon or line break.
 */
#include <charconv>

#include "user_internal.h"

namespace slib::accounts::user {

bool parse_int(std::string_view field, int empty_value, int &out)
{
    if (field.empty()) {
        out = empty_value;
        return true;
    }
    const char *end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool field_is_safe(std::string_view text)
{
    return text.find_first_of(":\n\r") == std::string_view::npos;
}

} // namespace slib::accounts::user
