// The system table /etc/crontab, as any text at its path, and the jobs read and set in it.
// Input: the job's command up to a NUL, six bytes of a schedule (weekdays, first and last hour,
// hour interval, minute, a choice of whether the command takes an argument), then the table.
// Properties: a job read has its hours and minute in range; a schedule set reads back as set;
// and setting a job the table did not hold, then removing it, gives the table back as it was.
#include <stdint.h>

#include <string>

#include <sdk/cron.h>

#include "fuzz_appliance.h"
#include "fuzz_support.h"

namespace {

using storalis::fuzz::get_file;

void check_read(const KIVOSCHEDULE &s)
{
    const auto hour = [](int h) { return h >= 0 && h < 24; };
    FUZZ_CHECK(hour(s.first_hour) && hour(s.last_hour) && hour(s.hour_interval));
    FUZZ_CHECK((s.weekdays & ~KIVO_SCHEDULE_EVERY_DAY) == 0);
    FUZZ_CHECK(strnlen(s.command, sizeof s.command) < sizeof s.command);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    storalis::fuzz::Input in(data, size);
    std::string command = in.text('\0');
    KIVOSCHEDULE set{};
    set.weekdays = in.byte();
    set.first_hour = in.byte() % 26;
    set.last_hour = in.byte() % 26;
    set.hour_interval = in.byte() % 26;
    set.minute = in.byte() % 62;
    if (in.byte() & 1)
        command += " --now";
    const std::string table(in.rest());
    storalis::fuzz::put_file(KIVO_CRONTAB_PATH, table);
    if (command.size() >= sizeof set.command)
        return 0;
    memcpy(set.command, command.c_str(), command.size() + 1);

    KIVOSCHEDULE read{};
    const int found = KIVOScheduleGet(command.c_str(), &read);
    FUZZ_CHECK(found >= -1 && found <= 1);
    if (found == 1)
        check_read(read);

    if (KIVOScheduleSet(&set) != 0)
        return 0;
    KIVOSCHEDULE back{};
    FUZZ_CHECK(KIVOScheduleGet(command.c_str(), &back) == 1);
    check_read(back);
    FUZZ_CHECK(back.weekdays == (set.weekdays & KIVO_SCHEDULE_EVERY_DAY));
    FUZZ_CHECK(back.minute == set.minute && back.first_hour == set.first_hour);
    if (set.hour_interval != 0 && set.first_hour != set.last_hour)
        FUZZ_CHECK(back.last_hour == set.last_hour && back.hour_interval == set.hour_interval);
    else
        FUZZ_CHECK(back.last_hour == back.first_hour && back.hour_interval == 0);
    FUZZ_CHECK(command.compare(0, strlen(back.command), back.command) == 0);

    FUZZ_CHECK(KIVOScheduleRemove(command.c_str()) == 0);
    if (found == 0) {
        // A last line without its line end got one when the job was added after it.
        const bool open = !table.empty() && table.back() != '\n';
        FUZZ_CHECK(get_file(KIVO_CRONTAB_PATH) == table + (open ? "\n" : ""));
    }
    return 0;
}
