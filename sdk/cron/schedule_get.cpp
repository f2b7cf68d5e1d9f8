/*
 * Reads back the schedule of a job from the system crontab. KIVOScheduleGet checks its arguments.
 * get_schedule then finds the job's first line with find_job_line and parses it with
 * read_schedule, which splits the entry, reads the minute, weekdays and hours, and derives the
 * runs per day. The result is 1 with the record filled, 0 with ERR_NOT_FOUND when the table has no
 * such job, and -1 on any read or format failure.
 */
#include <charconv>
#include <cstring>
#include <string>

#include <sdk/cron.h>

#include "cron_internal.h"

using namespace slib::cron;

namespace {

constexpr const char *kName = "KIVOScheduleGet";
// The table's lines are read into a buffer of this size.
constexpr size_t kLineSize = 1024;
// Hours and weekday fields of this length or longer are refused.
constexpr size_t kFieldSize = 20;
constexpr int kHours = 24;

// 1 with the job's first line, 0 when the table has none, -1 when it cannot be read.
int find_job_line(std::string_view command, std::string &found)
{
    slib::File in(std::fopen(KIVO_CRONTAB_PATH, "re"));
    if (!in) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    slib::LineReader reader(in.get());
    std::string_view line;
    while (reader.next(line)) {
        if (!is_job_line(line, command))
            continue;
        // The length without its line feed must stay below kLineSize: 1023 characters pass, 1024
        // fail.
        if (line.size() - (line.back() == '\n') >= kLineSize) {
            SLIB_ERR(ERR_BUFFER_TOO_SMALL);
            return -1;
        }
        found.assign(line);
        return 1;
    }
    return reader.finish(0);
}

// The whole text as a number.
bool whole_number(std::string_view text, int &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

int read_weekdays(std::string_view field)
{
    if (field == "*")
        return KIVO_SCHEDULE_EVERY_DAY;
    // Each comma-separated day sets its bit, so "1,3,5" gives 2+8+32 = 42; entries outside 0 to 6
    // are dropped.
    int weekdays = 0;
    while (!field.empty()) {
        const auto comma = std::min(field.find(','), field.size());
        int day = -1;
        // Day 7 (Sunday again) is not read; other texts are not days.
        if (whole_number(field.substr(0, comma), day) && day >= 0 && day <= 6)
            weekdays |= 1 << day;
        else if (day >= 8)
            SLIB_LOG_AS(kName, LOG_ERR, "wday field exceeded. : %d", day);
        field.remove_prefix(std::min(comma + 1, field.size()));
    }
    return weekdays;
}

bool parse_hour_range(std::string_view field, KIVOSCHEDULE &schedule)
{
    const auto dash = field.find('-');
    const auto slash = field.find('/');
    // Only the form first-last/interval is read, with the dash before the slash: "8-20/4" gives 8,
    // 20 and 4.
    return dash != std::string_view::npos && slash != std::string_view::npos && dash < slash &&
           whole_number(field.substr(0, dash), schedule.first_hour) &&
           whole_number(field.substr(dash + 1, slash - dash - 1), schedule.last_hour) &&
           whole_number(field.substr(slash + 1), schedule.hour_interval);
}

int read_hours(std::string_view field, KIVOSCHEDULE &schedule)
{
    // Without both '-' and '/', the field must be a single number of at most two characters, which
    // sets the first and last hour alike with interval 0.
    const bool range = field.find('-') != std::string_view::npos && field.find('/') != std::string_view::npos;
    const bool read = range ? parse_hour_range(field, schedule)
                            : field.size() <= 2 && whole_number(field, schedule.first_hour);
    if (!read) {
        SLIB_LOG_AS(kName, LOG_ERR, "hour field format error. : %.*s", static_cast<int>(field.size()), field.data());
        return -1;
    }
    if (!range) {
        schedule.last_hour = schedule.first_hour;
        schedule.hour_interval = 0;
    }
    const auto in_day = [](int hour) { return hour >= 0 && hour < kHours; };
    // Both hours and the interval must lie in 0 to 23.
    if (!in_day(schedule.first_hour) || !in_day(schedule.last_hour) || !in_day(schedule.hour_interval)) {
        SLIB_LOG_AS(kName, LOG_ERR, "hour field exceeded. : ");
        return -1;
    }
    return 0;
}

int read_schedule(std::string_view line, KIVOSCHEDULE &schedule)
{
    CrontabEntry entry;
    int minute = 0;
    if (!parse_crontab_entry(line, entry) || !whole_number(entry.minute, minute) || entry.hours.size() >= kFieldSize ||
        entry.weekdays.size() >= kFieldSize) {
        SLIB_LOG_AS(kName, LOG_ERR, "wday or hours field from /etc/crontab is empty ");
        return -1;
    }
    // The record is built locally and copied out only on success, so a failed parse leaves the
    // caller's record as it was.
    KIVOSCHEDULE read{};
    read.minute = minute;
    read.weekdays = read_weekdays(entry.weekdays);
    if (read_hours(entry.hours, read) != 0)
        return -1;
    // A single hour runs once. A range runs (last - first) / interval + 1 times: 8-20/4 gives 12/4
    // + 1 = 4 runs (8, 12, 16, 20).
    read.runs_per_day =
        read.hour_interval == 0 ? 1 : (read.last_hour - read.first_hour) / read.hour_interval + 1;
    // Only the command's first word is copied into the zeroed record.
    const std::string_view word = entry.command.substr(0, entry.command.find_first_of(" \t"));
    std::memcpy(read.command, word.data(), word.size());
    schedule = read;
    return 1;
}

int get_schedule(const char *command, KIVOSCHEDULE &schedule)
{
    std::string line;
    const int found = find_job_line(command, line);
    if (found < 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to get schedule line from /etc/crontab");
        return -1;
    }
    if (found == 0) {
        SLIB_ERR(ERR_NOT_FOUND);
        return 0;
    }
    return read_schedule(line, schedule);
}

} // namespace

extern "C" int KIVOScheduleGet(const char *command, KIVOSCHEDULE *schedule)
{
    if (command == nullptr || schedule == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] { return get_schedule(command, *schedule); });
}
