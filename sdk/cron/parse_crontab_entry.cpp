/*
 * Splits a crontab line into its five time fields, the user and the command, ignoring line ends
 * and anything after a NUL. Comment lines, lines whose first field holds "=", and lines with fewer
 * than six fields or no command are refused.
 */
#include "cron_internal.h"

namespace slib::cron {

namespace {

constexpr std::string_view kBlanks = " \t";

// The next blank-separated field of rest; empty when there is none.
std::string_view next_field(std::string_view &rest) noexcept
{
    const auto start = rest.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    // find_first_of gives npos for the last field; min turns that into the field's end.
    const auto end = std::min(rest.find_first_of(kBlanks), rest.size());
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end);
    return field;
}

std::string_view without_line_end(std::string_view line) noexcept
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

} // namespace

bool parse_crontab_entry(std::string_view line, CrontabEntry &entry) noexcept
{
    std::string_view rest = without_line_end(line);
    if (const auto nul = rest.find('\0'); nul != std::string_view::npos)
        rest = rest.substr(0, nul);
    std::string_view *fields[] = {&entry.minute, &entry.hours, &entry.month_day, &entry.month,
                                  &entry.weekdays, &entry.user};
    for (std::string_view *field : fields) {
        *field = next_field(rest);
        if (field->empty())
            return false;
    }
    if (entry.minute.front() == '#' || entry.minute.find('=') != std::string_view::npos)
        return false;
    const auto start = rest.find_first_not_of(kBlanks);
    if (start == std::string_view::npos)
        return false;
    // The command runs to the line's end, with inner and trailing blanks included.
    entry.command = rest.substr(start);
    return true;
}

} // namespace slib::cron
