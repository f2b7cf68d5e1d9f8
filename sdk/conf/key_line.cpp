/*
 * Splits configuration lines at their first '=' into an untrimmed key and the rest, after cutting
 * the line at any NUL. Lines starting with '#' or ';' are comments and are never split.
 */
#include <cstring>

#include "conf_internal.h"

namespace slib::conf {

std::string_view c_text(std::string_view line) noexcept
{
    return line.substr(0, line.find('\0'));
}

bool is_comment(std::string_view line) noexcept
{
    return !line.empty() && (line.front() == '#' || line.front() == ';');
}

bool split_key_line(std::string_view line, KeyLine &out) noexcept
{
    line = c_text(line);
    if (is_comment(line))
        return false;
    size_t equal = line.find('=');
    if (equal == std::string_view::npos)
        return false;
    out.raw_key = line.substr(0, equal);
    out.rest = line.substr(equal + 1);
    return true;
}

bool line_has_key(std::string_view line, std::string_view key) noexcept
{
    KeyLine parts;
    return split_key_line(line, parts) && trim_blanks_and_quotes(parts.raw_key) == key;
}

} // namespace slib::conf
