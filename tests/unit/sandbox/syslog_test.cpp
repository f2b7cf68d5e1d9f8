// System-log lines sent inside the sandbox reach the test with their exact text and priority.
#include "sandbox.h"

#include <gtest/gtest.h>
#include <syslog.h>

using storalis::test::parse_syslog_datagram;
using storalis::test::Sandbox;

// Two syslog calls in one process: the tag comes from openlog, and each priority splits into a
// severity and a facility.
TEST(SandboxSyslog, FunctionCallingSyslogIsCapturedExactly) {
    Sandbox sb;
    // call runs the lambda inside the sandbox, and r, which is printed if the assertion fails,
    // tells how it ended.
    auto r = sb.call([] {
        openlog("updater", LOG_PID, LOG_USER);
        syslog(LOG_ERR, "%s(%d): Start of the updater...", "main", 42);
        // The trailing newline is not part of the captured message.
        syslog(LOG_WARNING, "updater: invalid option [%c]\n", 'x');
        closelog();
        return 0;
    });
    ASSERT_TRUE(r.ok()) << r;
    auto lines = sb.syslog_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].tag, "updater");
    EXPECT_EQ(lines[0].message, "main(42): Start of the updater...");
    EXPECT_EQ(lines[0].severity(), LOG_ERR);
    EXPECT_EQ(lines[0].facility(), LOG_USER);
    EXPECT_EQ(lines[1].message, "updater: invalid option [x]");
    EXPECT_EQ(lines[1].severity(), LOG_WARNING);
    // clear_syslog drops everything captured so far.
    sb.clear_syslog();
    EXPECT_TRUE(sb.syslog_lines().empty());
}

TEST(SandboxSyslog, ProgramCallingSyslogIsCaptured) {
    Sandbox sb;
    // "--" ends logger's options, so the text is logged just as given, and local0.err should
    // arrive as LOG_LOCAL0 | LOG_ERR.
    auto r = sb.run({"/usr/bin/logger", "-t", "vgsmith", "-p", "local0.err", "--", "lvm.c:77 pvs failed"});
    ASSERT_TRUE(r.ok()) << r;
    auto lines = sb.syslog_lines();
    ASSERT_EQ(lines.size(), 1u) << r;
    EXPECT_EQ(lines[0].tag, "vgsmith");
    EXPECT_EQ(lines[0].message, "lvm.c:77 pvs failed");
    EXPECT_EQ(lines[0].priority, LOG_LOCAL0 | LOG_ERR);
}

TEST(SandboxSyslog, ManyLinesDoNotBlockTheProgram) {
    // More datagrams than a socket queue holds: the test drains them while the program runs.
    Sandbox sb;
    auto r = sb.call([] {
        for (int i = 0; i < 3000; ++i) syslog(LOG_INFO, "line %d", i);
        return 0;
    });
    ASSERT_TRUE(r.ok()) << r;
    auto messages = sb.syslog_messages();
    ASSERT_EQ(messages.size(), 3000u);
    EXPECT_EQ(messages.front(), "line 0");
    EXPECT_EQ(messages.back(), "line 2999");
}

// A priority is facility × 8 + severity: 11 is user (8) plus err (3), and 131 is local0 (128) plus
// err. A header that does not parse gives priority -1, an empty tag and the whole datagram as the
// message; a [pid] after the tag and a trailing newline are dropped.
TEST(SandboxSyslog, DatagramParsing) {
    struct Case {
        const char* datagram;
        int priority;
        const char* tag;
        const char* message;
    } cases[] = {
        {"<11>Dec 12 13:30:16 updater[42]: text: with colon", 11, "updater", "text: with colon"},
        {"<3>Jan  2 03:04:05 vgsmith: x\n", 3, "vgsmith", "x"},
        {"<131>Dec 12 13:30:16 t: ", 131, "t", ""},
        {"no header at all", -1, "", "no header at all"},
        {"<x>Dec 12 13:30:16 t: m", -1, "", "<x>Dec 12 13:30:16 t: m"},
        {"<", -1, "", "<"},
        {"", -1, "", ""},
    };
    for (const auto& c : cases) {
        auto line = parse_syslog_datagram(c.datagram);
        EXPECT_EQ(line.priority, c.priority) << c.datagram;
        EXPECT_EQ(line.tag, c.tag) << c.datagram;
        EXPECT_EQ(line.message, c.message) << c.datagram;
        // raw keeps the datagram as received in every case, even an unparsed one.
        EXPECT_EQ(line.raw, c.datagram);
    }
}
