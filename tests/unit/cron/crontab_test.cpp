// Jobs of the system table /etc/crontab: their lines, found by command, and the reload of the
// cron daemon named in /var/run/crond.pid.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include <sdk/cron.h>
#include <sdk/error.h>

#include "sandbox_fixture.h"

namespace {

using storalis::test::SandboxFixture;

// The header lines that must stay ahead of every job line written below.
constexpr const char *kCrontab = "/etc/crontab";
constexpr const char *kHeader = "SHELL=/bin/sh\n# m h dom mon dow user\tcommand\n";

// Names each instance of a parameterized test after its case's name field.
struct CaseName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case> &param) const
    {
        return param.param.name;
    }
};

// The struct starts zeroed and at most sizeof(command) - 1 bytes are copied, so the command stays
// NUL-terminated. A longer text is cut.
KIVOSCHEDULE schedule(int weekdays, int first, int interval, int last, int minute, const char *command)
{
    KIVOSCHEDULE s{};
    s.weekdays = weekdays;
    s.first_hour = first;
    s.hour_interval = interval;
    s.last_hour = last;
    s.minute = minute;
    std::strncpy(s.command, command, sizeof(s.command) - 1);
    return s;
}

struct LineCase {
    const char *name;
    KIVOSCHEDULE written;
    const char *line;
    int runs_per_day;
};

class ScheduleLine : public SandboxFixture, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ScheduleLine, IsWrittenAndReadBack)
{
    const LineCase &c = GetParam();
    sb().write(kCrontab, kHeader, 0600);
    in_sandbox([&] {
        ASSERT_EQ(KIVOScheduleSet(&c.written), 0);
        KIVOSCHEDULE read{};
        ASSERT_EQ(KIVOScheduleGet(c.written.command, &read), 1);
        EXPECT_EQ(read.weekdays, c.written.weekdays);
        EXPECT_EQ(read.first_hour, c.written.first_hour);
        // With an interval of 0 the job runs only at the first hour, so last_hour reads back equal
        // to first_hour. When the first and last hours are equal, the interval reads back as 0.
        EXPECT_EQ(read.last_hour, c.written.hour_interval == 0 ? c.written.first_hour : c.written.last_hour);
        EXPECT_EQ(read.hour_interval, c.written.first_hour == c.written.last_hour ? 0 : c.written.hour_interval);
        EXPECT_EQ(read.minute, c.written.minute);
        EXPECT_EQ(read.runs_per_day, c.runs_per_day);
        EXPECT_STREQ(read.command, c.written.command);
    });
    // The job line follows the header, with its fields separated by tabs and root as the user, and
    // mode 0600 is kept.
    EXPECT_EQ(sb().read(kCrontab), std::string(kHeader) + c.line + "\n");
    EXPECT_EQ(sb().mode(kCrontab), 0600u);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ScheduleLine,
    ::testing::Values(
        LineCase{"every_day_once", schedule(0x7f, 3, 0, 3, 30, "C"), "30\t3\t*\t*\t*\troot\tC", 1},
        LineCase{"two_days_every_six_hours", schedule(0x22, 2, 6, 20, 0, "/usr/bin/job"),
                 "0\t2-20/6\t*\t*\t1,5\troot\t/usr/bin/job", 4},
        LineCase{"interval_within_one_hour", schedule(0x41, 5, 2, 5, 59, "/bin/x"), "59\t5\t*\t*\t0,6\troot\t/bin/x", 1},
        LineCase{"interval_ignored_when_zero", schedule(0x01, 1, 0, 23, 0, "/bin/y"), "0\t1\t*\t*\t0\troot\t/bin/y",
                 1}),
    CaseName());

using Crontab = SandboxFixture;

// Jobs whose commands contain one another's, and a comment naming one.
constexpr const char *kJobs = "0\t1\t*\t*\t*\troot\t/usr/bin/backup-all\n"
                              "# 5 5 * * * root /usr/bin/backup\n"
                              "15 2 * * 1,3 root /usr/bin/backup --quick\n"
                              "0\t4\t*\t*\t*\troot\t/usr/bin/other /usr/bin/backup\n";

// A job matches only when the command's first word equals the name. "/usr/bin/backup-all", the
// commented line, and a line that names the command only as an argument do not match.
// "/usr/bin/backup --quick" does.
TEST_F(Crontab, AJobIsItsCommandNotATextThatContainsIt)
{
    sb().write(kCrontab, kJobs);
    in_sandbox([] {
        KIVOSCHEDULE read{};
        ASSERT_EQ(KIVOScheduleGet("/usr/bin/backup", &read), 1);
        EXPECT_EQ(read.minute, 15);
        EXPECT_EQ(read.first_hour, 2);
        // "1,3" reads back as bits 1 and 3, which is 0x0a.
        EXPECT_EQ(read.weekdays, 0x0a);
        // The record holds the command's first word.
        EXPECT_STREQ(read.command, "/usr/bin/backup");
        // A prefix of the command does not match, which gives 0 and ERR_NOT_FOUND.
        EXPECT_EQ(KIVOScheduleGet("/usr/bin/back", &read), 0);
        EXPECT_EQ(SLIBErrorGet(), ERR_NOT_FOUND);

        const KIVOSCHEDULE later = schedule(0x7f, 6, 0, 6, 45, "/usr/bin/backup");
        // The matching job is replaced in its own place and written with tabs, and every other
        // line stays as it was.
        EXPECT_EQ(KIVOScheduleSet(&later), 0);
    });
    EXPECT_EQ(sb().read(kCrontab), "0\t1\t*\t*\t*\troot\t/usr/bin/backup-all\n"
                                   "# 5 5 * * * root /usr/bin/backup\n"
                                   "45\t6\t*\t*\t*\troot\t/usr/bin/backup\n"
                                   "0\t4\t*\t*\t*\troot\t/usr/bin/other /usr/bin/backup\n");
    in_sandbox([] {
        EXPECT_EQ(KIVOScheduleRemove("/usr/bin/backup"), 0);
        // Removing a job that is no longer there still returns 0.
        EXPECT_EQ(KIVOScheduleRemove("/usr/bin/backup"), 0);
    });
    EXPECT_EQ(sb().read(kCrontab), "0\t1\t*\t*\t*\troot\t/usr/bin/backup-all\n"
                                   "# 5 5 * * * root /usr/bin/backup\n"
                                   "0\t4\t*\t*\t*\troot\t/usr/bin/other /usr/bin/backup\n");
}

TEST_F(Crontab, AJobIsAddedAfterAnUnterminatedLastLineAndToAMissingTable)
{
    sb().write(kCrontab, "0 1 * * * root /bin/a");
    sb().write("/tmp/.keep", "");
    in_sandbox([] {
        const KIVOSCHEDULE job = schedule(0x7f, 3, 0, 3, 30, "/bin/b");
        // The job is appended after the last line even though that line has no line feed. The
        // unlink then discards that result.
        EXPECT_EQ(KIVOScheduleSet(&job), 0);
        ASSERT_EQ(unlink(kCrontab), 0);
        // Removing from a missing table returns 0 and does not create the table. The next set
        // creates it holding only the job line.
        EXPECT_EQ(KIVOScheduleRemove("/bin/b"), 0);
        EXPECT_EQ(access(kCrontab, F_OK), -1);
        EXPECT_EQ(KIVOScheduleSet(&job), 0);
    });
    EXPECT_EQ(sb().read(kCrontab), "30\t3\t*\t*\t*\troot\t/bin/b\n");
}

TEST_F(Crontab, SchedulesThatCannotBeWrittenAreRefused)
{
    // Refused, in order: a weekday bit beyond seven days; hour 24; a first hour after the last; an
    // interval of 24; minutes 60 and -1; an empty command; a command holding a line feed and a
    // second job; a carriage return; an unescaped '%'; a 1010-byte command; and a leading blank.
    const KIVOSCHEDULE refused[] = {
        schedule(0x80, 3, 0, 3, 0, "/bin/a"),     schedule(0x7f, 24, 0, 24, 0, "/bin/a"),
        schedule(0x7f, 5, 1, 4, 0, "/bin/a"),     schedule(0x7f, 1, 24, 5, 0, "/bin/a"),
        schedule(0x7f, 1, 0, 1, 60, "/bin/a"),    schedule(0x7f, 1, 0, 1, -1, "/bin/a"),
        schedule(0x7f, 1, 0, 1, 0, ""),           schedule(0x7f, 1, 0, 1, 0, "/bin/a\n* * * * * root /bin/b"),
        schedule(0x7f, 1, 0, 1, 0, "/bin/a\r"),   schedule(0x7f, 1, 0, 1, 0, "/bin/date +%d"),
        schedule(0x7f, 1, 0, 1, 0, std::string(1010, 'x').c_str()), schedule(0x7f, 1, 0, 1, 0, " /bin/a"),
    };
    sb().write(kCrontab, kHeader);
    in_sandbox([&] {
        for (const KIVOSCHEDULE &s : refused) {
            EXPECT_EQ(KIVOScheduleSet(&s), -1) << s.command;
            EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER) << s.command;
        }
        KIVOSCHEDULE unterminated = schedule(0x7f, 1, 0, 1, 0, "");
        // The command fills its whole buffer with no terminator, and the set must still refuse it.
        std::memset(unterminated.command, 'x', sizeof(unterminated.command));
        EXPECT_EQ(KIVOScheduleSet(&unterminated), -1);
        EXPECT_EQ(KIVOScheduleSet(nullptr), -1);
        EXPECT_EQ(KIVOCrontabUpdate(nullptr, "x"), -1);
        // Text that holds a second job line is refused even when the first line names the same
        // command.
        EXPECT_EQ(KIVOCrontabUpdate("/bin/a", "1 1 * * * root /bin/a\n1 1 * * * root /bin/evil"), -1);
        const KIVOSCHEDULE escaped = schedule(0x7f, 1, 0, 1, 0, "/bin/date +\\%d");
        // With the '%' escaped, the command is accepted and written exactly as given.
        EXPECT_EQ(KIVOScheduleSet(&escaped), 0);
    });
    EXPECT_EQ(sb().read(kCrontab), std::string(kHeader) + "0\t1\t*\t*\t*\troot\t/bin/date +\\%d\n");
    // The refusal of the unescaped '%' is logged with the schedule's numbers and its command.
    EXPECT_TRUE(logged_fn("KIVOScheduleSet", "time or command error 1,0,0,1,/bin/date +%d")) << all_messages();
}

struct ReadCase {
    const char *name;
    std::string line;
    int result;
    int weekdays;
    const char *message;
};

class ScheduleRead : public SandboxFixture, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ScheduleRead, TakesOrRefusesTheLine)
{
    const ReadCase &c = GetParam();
    // The table holds just the one line under test.
    sb().write(kCrontab, c.line + "\n");
    in_sandbox([&] {
        KIVOSCHEDULE read{};
        EXPECT_EQ(KIVOScheduleGet("/bin/job", &read), c.result);
        if (c.result == 1) {
            EXPECT_EQ(read.weekdays, c.weekdays);
        }
    });
    // An empty message means the case does not check the log.
    if (*c.message != '\0') {
        EXPECT_TRUE(logged_fn("KIVOScheduleGet", c.message)) << all_messages();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScheduleRead,
    ::testing::Values(
        ReadCase{"day_seven_and_beyond", "0 1 * * 1,7,9 root /bin/job", 1, 0x02, "wday field exceeded. : 9"},
        ReadCase{"every_hour", "0 * * * * root /bin/job", -1, 0, "hour field format error. : *"},
        ReadCase{"range_without_step", "0 1-5 * * * root /bin/job", -1, 0, "hour field format error. : 1-5"},
        ReadCase{"hour_beyond_the_day", "0 2-30/2 * * * root /bin/job", -1, 0, "hour field exceeded. : "},
        ReadCase{"minute_step", "*/5 1 * * * root /bin/job", -1, 0,
                 "wday or hours field from /etc/crontab is empty "},
        ReadCase{"overlong_line", "0 1 * * * root /bin/job " + std::string(1100, 'a'), -1, 0,
                 "fail to get schedule line from /etc/crontab"}),
    CaseName());

// A stand-in cron daemon: it records the first of the hang-up signal and the test's own
// SIGUSR1 (sent after the call), so a signal that never came cannot be missed by timing.
pid_t start_stand_in(const char *record)
{
    // Both signals are blocked before the fork, and the child inherits that mask. A signal sent
    // before the child reaches sigwait stays pending instead of being lost or ending the child.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGUSR1);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        int signal = 0;
        // sigwait takes whichever of the two signals comes first. Only SIGHUP is recorded as
        // "HUP".
        sigwait(&set, &signal);
        std::ofstream(record) << (signal == SIGHUP ? "HUP" : "none");
        _exit(0);
    }
    return pid;
}

std::string stop_stand_in(pid_t pid, const char *record)
{
    // SIGUSR1 ends the child's wait when no SIGHUP came. The recorded text then shows what arrived
    // before it.
    kill(pid, SIGUSR1);
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(record);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct PidCase {
    const char *name;
    const char *text;  // "%d" stands for the stand-in's process id
    bool signalled;
};

class CrondReload : public SandboxFixture, public ::testing::WithParamInterface<PidCase> {};

TEST_P(CrondReload, ReachesOnlyAPlainProcessNumber)
{
    const PidCase &c = GetParam();
    sb().write(kCrontab, kHeader);
    in_sandbox([&] {
        const pid_t pid = start_stand_in("/tmp/stand-in");
        std::string text = c.text;
        if (const auto at = text.find("%d"); at != std::string::npos)
            text.replace(at, 2, std::to_string(pid));
        std::ofstream("/var/run/crond.pid") << text;
        // Removing a job that does not exist still rewrites the table and tries the reload. The
        // reload reaches the process only when the pid file is a plain number, optionally followed
        // by one line feed. Empty text, words, 0, -1, 1, trailing text, two numbers and a leading
        // blank are all refused.
        EXPECT_EQ(KIVOScheduleRemove("/bin/none"), 0);
        EXPECT_EQ(stop_stand_in(pid, "/tmp/stand-in"), c.signalled ? "HUP" : "none");
    });
    // The failure to signal crond is logged exactly in the cases where no SIGHUP arrived.
    EXPECT_EQ(logged_around("KIVOCrontabUpdate (", ") Failed to hup crond"), !c.signalled) << all_messages();
}

INSTANTIATE_TEST_SUITE_P(
    PidFiles, CrondReload,
    ::testing::Values(PidCase{"number", "%d", true}, PidCase{"number_and_line_feed", "%d\n", true},
                      PidCase{"empty", "", false}, PidCase{"text", "crond", false},
                      PidCase{"process_group", "0", false}, PidCase{"every_process", "-1", false},
                      PidCase{"init", "1", false}, PidCase{"trailing_text", "%dx", false},
                      PidCase{"two_numbers", "%d %d", false}, PidCase{"leading_blank", " %d", false}),
    CaseName());

TEST_F(Crontab, AMissingPidFileIsReportedAndTheChangeStands)
{
    sb().write(kCrontab, "");
    in_sandbox([] {
        const KIVOSCHEDULE job = schedule(0x7f, 3, 0, 3, 30, "/bin/b");
        // Without /var/run/crond.pid the set still returns 0 and the new line is written. Only the
        // failed reload is logged.
        EXPECT_EQ(KIVOScheduleSet(&job), 0);
    });
    EXPECT_EQ(sb().read(kCrontab), "30\t3\t*\t*\t*\troot\t/bin/b\n");
    EXPECT_TRUE(logged_around("KIVOCrontabUpdate (", ") Failed to hup crond")) << all_messages();
}

} // namespace
