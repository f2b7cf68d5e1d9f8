// Pieces shared by the crontab functions: reading a table entry and telling the cron daemon to
// reload.
#pragma once

#include <string_view>

#include <sdk/internal/toolkit.h>

namespace slib::cron {

// One entry of the system table: five time fields, the user and the command (the rest of the
// line, without its line end).
struct CrontabEntry {
    std::string_view minute;
    std::string_view hours;
    std::string_view month_day;
    std::string_view month;
    std::string_view weekdays;
    std::string_view user;
    std::string_view command;
};

// False for comments, blank lines, variable settings and lines with fewer fields.
SLIB_HIDDEN bool parse_crontab_entry(std::string_view line, CrontabEntry &entry) noexcept;

// Whether line is the entry of the job command: its command is that text alone or followed by
// blanks and arguments, so a job whose command merely contains the text is another job.
SLIB_HIDDEN bool is_job_line(std::string_view line, std::string_view command) noexcept;

// Sends the hang-up signal to the process named by the cron daemon's pid file when it holds a
// plain process number above 1. 0, or -1 when no signal could be sent.
SLIB_HIDDEN int crond_reload() noexcept;

} // namespace slib::cron
