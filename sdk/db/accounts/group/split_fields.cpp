

/*
 * Splits text at every separator and keeps empty fields: "a::b" on ':' gives "a", "", "b", and ""
 * gives one empty field.
 */
#include "group_internal.h"

namespace slib::accounts::group {

std::vector<std::string> split_fields(std::string_view text, char separator)
{
    std::vector<std::string> fields;
    for (;;) {
        const size_t at = text.find(separator);
        fields.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return fields;
        text.remove_prefix(at + 1);
    }
}

} // namespace slib::accounts::group
