/*
 * True for an entry whose command is command alone or followed by a blank: "backup" matches
 * "backup -x" but not "backup2".
 */
#include "cron_internal.h"

namespace slib::cron {

bool is_job_line(std::string_view line, std::string_view command) noexcept
{
    CrontabEntry entry;
    if (command.empty() || !parse_crontab_entry(line, entry) || !entry.command.starts_with(command))
        return false;
    const std::string_view after = entry.command.substr(command.size());
    return after.empty() || after.front() == ' ' || after.front() == '\t';
}

} // namespace slib::cron
