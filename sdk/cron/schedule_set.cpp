/*
 * Writes a job's schedule into the system crontab. set_schedule checks the record and builds a
 * tab-separated line of minute, hours, "*", "*", weekdays, "root" and the command. It hands that
 * line to KIVOCrontabUpdate, keyed by the whole command, which replaces the job's first line or
 * appends the new one.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include <sdk/cron.h>

#include "cron_internal.h"

namespace {

constexpr const char *kName = "KIVOScheduleSet";
// The same limit schedule_get reads with, so any line written here can be read back.
constexpr size_t kLineSize = 1024;

// A command cron runs as written: no line breaks, and no "%" that cron would turn into one
// (an escaped "\%" stays). A leading blank would hide the job's line from its command.
bool command_valid(std::string_view command)
{
    if (command.empty() || command.front() == ' ' || command.front() == '\t' ||
        command.find_first_of("\r\n") != std::string_view::npos)
        return false;
    // Each "%" must follow a backslash: "date +\%F" passes, "date +%F" fails.
    for (size_t at = command.find('%'); at != std::string_view::npos; at = command.find('%', at + 1)) {
        if (at == 0 || command[at - 1] != '\\')
            return false;
    }
    return true;
}

bool schedule_valid(const KIVOSCHEDULE &s, std::string_view command)
{
    const auto in_day = [](int hour) { return hour >= 0 && hour <= 23; };
    // Requires at least one weekday bit within KIVO_SCHEDULE_EVERY_DAY, hours and interval within
    // 0 to 23 with last not before first, and a minute within 0 to 59.
    return (s.weekdays & KIVO_SCHEDULE_EVERY_DAY) != 0 && in_day(s.first_hour) && in_day(s.last_hour) &&
           s.last_hour >= s.first_hour && in_day(s.hour_interval) && s.minute >= 0 && s.minute <= 59 &&
           command_valid(command);
}

std::string weekday_field(int weekdays)
{
    // Only the exact every-day mask becomes "*"; otherwise days 0 to 6 are listed, so bits 1 and 5
    // give "1,5".
    if (weekdays == KIVO_SCHEDULE_EVERY_DAY)
        return "*";
    std::string field;
    for (int day = 0; day <= 6; ++day) {
        if (weekdays & (1 << day))
            field += (field.empty() ? "" : ",") + std::to_string(day);
    }
    return field;
}

std::string hour_field(const KIVOSCHEDULE &s)
{
    // An interval of 0 writes only the first hour, even when the last hour differs; 8, 20, 4 gives
    // "8-20/4".
    if (s.hour_interval == 0 || s.first_hour == s.last_hour)
        return std::to_string(s.first_hour);
    return std::to_string(s.first_hour) + "-" + std::to_string(s.last_hour) + "/" + std::to_string(s.hour_interval);
}

std::string schedule_line(const KIVOSCHEDULE &s, std::string_view command)
{
    return std::to_string(s.minute) + "\t" + hour_field(s) + "\t*\t*\t" + weekday_field(s.weekdays) + "\troot\t" +
           std::string(command);
}

int set_schedule(const KIVOSCHEDULE &schedule)
{
    const std::string_view command(schedule.command, strnlen(schedule.command, sizeof(schedule.command)));
    // If strnlen reaches the array's size there is no NUL, so the command is refused and not
    // printed in the log.
    const bool terminated = command.size() < sizeof(schedule.command);
    std::string line;
    if (terminated && schedule_valid(schedule, command))
        line = schedule_line(schedule, command);
    // A line that does not fit the table's line buffer is refused rather than cut.
    if (line.empty() || line.size() >= kLineSize) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        SLIB_LOG_AS(kName, LOG_ERR, "time or command error %d,%d,%d,%d,%s", schedule.first_hour, schedule.minute,
                    schedule.hour_interval, schedule.last_hour, terminated ? schedule.command : "");
        return -1;
    }
    if (KIVOCrontabUpdate(schedule.command, line.c_str()) != 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to set the schedule to /etc/crontab");
        return -1;
    }
    return 0;
}

} // namespace

extern "C" int KIVOScheduleSet(const KIVOSCHEDULE *schedule)
{
    if (schedule == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] { return set_schedule(*schedule); });
}
