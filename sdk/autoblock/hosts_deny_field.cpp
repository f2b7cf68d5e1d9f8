/*
 * Takes the text between the first and second colon of a hosts deny line, trimmed of spaces.
 * Comment lines, empty lines and lines without a colon yield false.
 */
#include <vector>

#include <sdk/strutil.h>

#include "autoblock_internal.h"

namespace slib::autoblock {

bool hosts_deny_field(std::string_view line, std::string &field)
{
    if (line.empty() || line.front() == '#' || line.front() == '\n')
        return false;
    const size_t first = line.find(':');
    if (first == std::string_view::npos)
        return false;
    std::string_view rest = line.substr(first + 1);
    rest = rest.substr(0, rest.find(':'));
    // The trim needs a NUL-terminated copy because the view is not terminated.
    std::vector<char> text(rest.begin(), rest.end());
    text.push_back('\0');
    if (SLIBStrTrimSpace(text.data(), nullptr) < 0)
        return false;
    field.assign(text.data());
    return true;
}

} // namespace slib::autoblock
