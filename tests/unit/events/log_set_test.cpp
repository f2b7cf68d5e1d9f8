// Appending events: the settings file, the exact bytes of a log as it fills, wraps and is
// shrunk, the texts and the user name of a record, and the classes without a log.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <sdk/error.h>

#include "events_test.h"

namespace events_test {
namespace {

const char *const kDefaultConf = "syslogfile\t=\t\"/var/log/kivosys.log\"\n"
                                 "syslogfilesize_MAX\t=\t\"65536\"\n"
                                 "manlogfile\t=\t\"/var/log/kivoman1.log\"\n"
                                 "manlogfilesize_MAX\t=\t\"65536\"\n"
                                 "connlogfile\t=\t\"/var/log/kivoconn.log\"\n"
                                 "connlogfilesize_MAX\t=\t\"65536\"\n"
                                 "bkplogfile\t=\t\"/var/log/kivobackup.log\"\n"
                                 "bkplogfilesize_MAX\t=\t\"65536\"\n"
                                 "copylogfile\t=\t\"/var/log/kivocopy.log\"\n"
                                 "copylogfilesize_MAX\t=\t\"65536\"\n"
                                 "netbkplogfile\t=\t\"/var/log/kivonetbkp.log\"\n"
                                 "netbkplogfilesize_MAX\t=\t\"65536\"\n"
                                 "surlogfile\t=\t\"/var/log/kivosur.log\"\n"
                                 "surlogfilesize_MAX\t=\t\"65536\"\n";

TEST_F(EventLogTest, FirstEventCreatesSettingsAndLog)
{
    sb().remove("/etc/kivolog.conf");
    sb().remove(kSysLog);
    in_sandbox([] {
        setenv("USERNAME", kUser, 1);
        ASSERT_EQ(KIVOLogSet(1, 1, 0x11800E02, "alice", "", nullptr, "x"), 0);
        EXPECT_EQ(read_file("/etc/kivolog.conf"), kDefaultConf);
        std::string record = record_bytes(1, 0x11800E02, kUser, {"alice", " ", "", "x"});
        EXPECT_EQ(bytes_without_times(kSysLog), header(16, 16 + static_cast<uint32_t>(record.size())) + record);
        struct stat st;
        ASSERT_EQ(stat(kSysLog, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600U);
    });
    std::vector<std::string> lines = run_eventlog(sb().host_path(kSysLog)).lines;
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(lines[0].starts_with("16\t")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("\t1\t0x11800E02\ttest_events\ttester\talice\t \t\tx")) << lines[0];
}

TEST_F(EventLogTest, ClassesWithoutLogTouchNothing)
{
    sb().remove("/etc/kivolog.conf");
    in_sandbox([] {
        for (int logClass : {4, 9, 0, -1}) {
            EXPECT_EQ(KIVOLogSet(logClass, 1, 1, "a", "b", "c", "d"), -1) << logClass;
            EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        }
        EXPECT_NE(access("/etc/kivolog.conf", F_OK), 0);
    });
    EXPECT_TRUE(logged_around("log_set.cpp:", " logclass error!")) << all_messages();
    EXPECT_FALSE(sb().exists(kSysLog));
}

TEST_F(EventLogTest, ClassesGoToTheirFiles)
{
    sb().write("/etc/kivolog.conf", kDefaultConf);
    in_sandbox([] {
        setenv("USERNAME", kUser, 1);
        struct Case {
            int logClass;
            const char *file;
        } cases[] = {{1, kSysLog}, {2, kSysLog}, {3, "/var/log/kivoconn.log"}, {5, "/var/log/kivobackup.log"},
                     {6, "/var/log/kivocopy.log"}, {7, "/var/log/kivonetbkp.log"}, {8, "/var/log/kivosur.log"}};
        for (const Case &c : cases) {
            std::string tag = "class " + std::to_string(c.logClass);
            ASSERT_EQ(KIVOLogSet(c.logClass, 2, 7, tag.c_str(), nullptr, nullptr, nullptr), 0);
            EXPECT_EQ(log_texts(c.file).texts.back(), tag);
        }
    });
}

TEST_F(EventLogTest, UserName)
{
    sb().write("/etc/kivolog.conf", conf_with_limit(65536));
    sb().write("/etc/passwd", "root:x:0:0:root:/root:/bin/sh\nbob:x:1001:100::/home/bob:/bin/sh\n");
    in_sandbox([] {
        struct Case {
            const char *env;
            uid_t uid;
            const char *recorded;
        } cases[] = {
            {nullptr, 0, "admin"}, {"root", 0, "admin"},  {"carol", 0, "carol"},
            {nullptr, 1001, "bob"}, {nullptr, 4242, ""}, {"", 0, ""},
        };
        for (const Case &c : cases) {
            pid_t pid = fork();
            if (pid == 0) {
                if (c.env != nullptr)
                    setenv("USERNAME", c.env, 1);
                else
                    unsetenv("USERNAME");
                // The real user id names the user; the effective one still writes the log.
                if (setresuid(c.uid, 0, 0) != 0)
                    _exit(2);
                _exit(KIVOLogSet(1, 1, 1, c.recorded, nullptr, nullptr, nullptr) == 0 ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_EQ(status, 0);
        }
        struct Names {
            std::vector<std::pair<std::string, std::string>> seen;
        } names;
        KIVOLogEnum(
            kSysLog,
            [](const KIVOLOGRECORD *r, void *context) {
                static_cast<Names *>(context)->seen.emplace_back(std::string(r->user.text), r->text[0].text);
                return 0;
            },
            &names);
        ASSERT_EQ(names.seen.size(), std::size(cases));
        for (const auto &[user, expected] : names.seen)
            EXPECT_EQ(user, expected == std::string(" ") ? "" : expected);
    });
}

TEST_F(EventLogTest, LongestRecordAndOneByteMore)
{
    sb().write("/etc/kivolog.conf", conf_with_limit(200000));
    in_sandbox([] {
        setenv("USERNAME", kUser, 1);
        ASSERT_EQ(log_event("max", 65535), 0);
        EXPECT_EQ(log_texts(kSysLog).texts.size(), 1U);
        EXPECT_EQ(log_event("over", 65536), -1);
        EXPECT_EQ(log_texts(kSysLog).texts.size(), 1U);
    });
}

// Limit 200 and records of 50 bytes: three fit, the fourth wraps.
TEST_F(EventLogTest, WrapsAtTheLimit)
{
    sb().write("/etc/kivolog.conf", conf_with_limit(200));
    in_sandbox([] {
        setenv("USERNAME", kUser, 1);
        for (const char *tag : {"one", "two", "three"})
            ASSERT_EQ(log_event(tag, 50), 0);
        EXPECT_EQ(bytes_without_times(kSysLog),
                  header(16, 166) + event_bytes("one", 50) + event_bytes("two", 50) + event_bytes("three", 50));

        // No room before the limit: a zero marker at 166, the new record at the top, and start
        // past the records it overwrote (dropping only "one" would leave no gap before "two").
        ASSERT_EQ(log_event("four", 50), 0);
        EXPECT_EQ(bytes_without_times(kSysLog, {66}), header(116, 66) + event_bytes("four", 50) + event_bytes("two", 50) +
                                                    event_bytes("three", 50) + std::string(2, '\0'));
        EXPECT_EQ(log_texts(kSysLog).texts, (std::vector<std::string>{event_text("three", 50), event_text("four", 50)}));

        // Wrapped: "three" gives way and start lands on the marker; then the marker gives way
        // and the next record goes after "five" again.
        ASSERT_EQ(log_event("five", 50), 0);
        EXPECT_EQ(bytes_without_times(kSysLog).substr(0, 16), header(166, 116));
        ASSERT_EQ(log_event("six", 50), 0);
        EXPECT_EQ(bytes_without_times(kSysLog), header(16, 166) + event_bytes("four", 50) + event_bytes("five", 50) +
                                                    event_bytes("six", 50) + std::string(2, '\0'));
    });
    std::vector<std::string> lines = run_eventlog(sb().host_path(kSysLog)).lines;
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_TRUE(lines[0].starts_with("16\t") && lines[2].starts_with("116\t")) << lines[0];
}

// Every record may have to give way: the log starts anew with the one that does not fit.
TEST_F(EventLogTest, RecordLargerThanTheRestStartsTheLogAnew)
{
    sb().write("/etc/kivolog.conf", conf_with_limit(200));
    in_sandbox([] {
        setenv("USERNAME", kUser, 1);
        ASSERT_EQ(log_event("small", 60), 0);
        ASSERT_EQ(log_event("big", 130), 0);
        EXPECT_EQ(bytes_without_times(kSysLog), header(16, 146) + event_bytes("big", 130));
        EXPECT_EQ(log_event("too big", 183), -1);
        EXPECT_EQ(log_event("just fits", 182), 0);
        EXPECT_EQ(log_texts(kSysLog).texts, (std::vector<std::string>{event_text("just fits", 182)}));
    });
}

// Lowering the limit shrinks the log at the next event; records longer than 255 bytes too.
TEST_F(EventLogTest, LowerLimitShrinksKeepingTheNewest)
{
    sb().write("/etc/kivolog.conf", conf_with_limit(65536));
    in_sandbox([] {
        setenv("USERNAME", kUser, 1);
        for (int i = 0; i < 30; ++i)
            ASSERT_EQ(log_event("r" + std::to_string(i), 300), 0);
        write_file("/etc/kivolog.conf", conf_with_limit(2000));
        ASSERT_EQ(KIVOLogChangeSize(2000, 1), 0);
        // Six records fit in 2000 bytes with room for a wrap marker.
        std::string kept;
        for (int i = 24; i < 30; ++i)
            kept += event_bytes("r" + std::to_string(i), 300);
        EXPECT_EQ(bytes_without_times(kSysLog), header(16, 1816) + kept);

        // The next event wraps within the new limit.
        ASSERT_EQ(log_event("new", 300), 0);
        std::vector<std::string> expected;
        for (int i = 26; i < 30; ++i)
            expected.push_back(event_text("r" + std::to_string(i), 300));
        expected.push_back(event_text("new", 300));
        EXPECT_EQ(log_texts(kSysLog).texts, expected);
        EXPECT_LE(read_file(kSysLog).size(), 2000U);
    });
}

TEST_F(EventLogTest, ShrinkFollowsTheWrap)
{
    sb().write("/etc/kivolog.conf", conf_with_limit(200));
    in_sandbox([] {
        setenv("USERNAME", kUser, 1);
        for (const char *tag : {"one", "two", "three", "four", "five"})
            ASSERT_EQ(log_event(tag, 50), 0);
        ASSERT_EQ(KIVOLogChangeSize(130, 1), 0);
        EXPECT_EQ(bytes_without_times(kSysLog), header(16, 116) + event_bytes("four", 50) + event_bytes("five", 50));
        // Smaller than any record: an empty log remains.
        ASSERT_EQ(KIVOLogChangeSize(20, 2), 0);
        EXPECT_EQ(read_file(kSysLog), header(16, 16));
        // Already small enough: untouched.
        ASSERT_EQ(KIVOLogChangeSize(16, 1), 0);
        EXPECT_EQ(read_file(kSysLog), header(16, 16));
        EXPECT_EQ(KIVOLogChangeSize(100, 4), -1);
    });
}

TEST_F(EventLogTest, ShrinkOfMissingLogIsLogged)
{
    sb().remove("/var/log/kivoconn.log");
    in_sandbox([] { EXPECT_EQ(KIVOLogChangeSize(100, 3), 0); });
    EXPECT_TRUE(logged("KIVOLogChangeSize : logfile /var/log/kivoconn.log not existed")) << all_messages();
}

TEST_F(EventLogTest, SettingsName)
{
    // The file key names another log; a size key of more than 10 characters is unreadable and
    // the default limit applies, a file key of more than 31 characters likewise.
    sb().write("/etc/kivolog.conf", "syslogfile\t=\t\"/var/log/other.log\"\nsyslogfilesize_MAX\t=\t\"00000000300\"\n"
                                    "connlogfile\t=\t\"/var/log/a-name-that-is-too-long-for-it.log\"\n");
    in_sandbox([] {
        setenv("USERNAME", kUser, 1);
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(log_event("e" + std::to_string(i), 50), 0);
        EXPECT_EQ(log_texts("/var/log/other.log").texts.size(), 10U);
        ASSERT_EQ(KIVOLogSet(3, 1, 1, "conn", nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(log_texts("/var/log/kivoconn.log").texts.back(), "conn");
    });
}

} // namespace
} // namespace events_test
