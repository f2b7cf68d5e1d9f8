/*
 * Splits a line at each separator and keeps empty fields. For example, "a::b" gives three fields
 * and "" gives one empty field. The views point into the caller's text, so that text must outlive
 * them.
 */
#include "accounts_internal.h"

namespace slib::accounts {

std::vector<std::string_view> split_fields(std::string_view line, char separator)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t at = line.find(separator);
        fields.push_back(line.substr(0, at));
        // The last field has no separator after it, and substr with npos takes the rest of the
        // line.
        if (at == std::string_view::npos)
            return fields;
        line.remove_prefix(at + 1);
    }
}

} // namespace slib::accounts
