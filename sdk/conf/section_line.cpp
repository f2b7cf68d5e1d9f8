/*
 * Recognizes section headers and body lines of sectioned configuration text. The line checks first
 * cut each line at its first NUL.
 */
#include <cctype>
#include <cstring>

#include "conf_internal.h"

namespace slib::conf {

namespace {

bool all_space(std::string_view text) noexcept
{
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

std::string_view bounded_text(const char *line, int length) noexcept
{
    if (line == nullptr || length <= 0)
        return {};
    // strnlen stops at length or at the first NUL, so the view never reads past either.
    return std::string_view(line, strnlen(line, static_cast<size_t>(length)));
}

bool is_section_header(std::string_view line) noexcept
{
    line = c_text(line);
    if (line.empty() || line.front() != '[')
        return false;
    size_t last = line.size();
    while (last > 0 && std::isspace(static_cast<unsigned char>(line[last - 1])))
        --last;
    // Trailing whitespace, including the line feed, is allowed after ']': "[a]  \n" is a header.
    return last > 0 && line[last - 1] == ']';
}

bool is_header_of(std::string_view line, std::string_view section) noexcept
{
    line = c_text(line);
    // The name must match exactly and be closed at once by ']'. Section "ab" matches "[ab]\n" but
    // not "[abc]" or "[ab ]".
    if (line.size() < section.size() + 2 || line.front() != '[' || line.substr(1, section.size()) != section ||
        line[section.size() + 1] != ']')
        return false;
    return all_space(line.substr(section.size() + 2));
}

bool split_body_line(std::string_view line, std::string &key, std::string &value)
{
    line = c_text(line);
    size_t equal = line.find('=');
    if (equal == std::string_view::npos)
        return false;
    key.assign(trim_blanks_and_quotes(line.substr(0, equal)));
    value.assign(trim_blanks_and_quotes(line.substr(equal + 1)));
    // A line whose trimmed key is empty does not count as a body line.
    return !key.empty();
}

} // namespace slib::conf
