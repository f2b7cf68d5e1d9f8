// Running programs without a shell: exit codes, output lines, and no shell parsing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lvm_internal.h"

namespace {

std::vector<std::string> Lines(const vgsmith::Argv &argv, int *result = nullptr)
{
    std::vector<std::string> lines;
    int r = vgsmith::ReadToolLines(argv, [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    });
    if (result)
        *result = r;
    return lines;
}

TEST(RunTool, ExitCodes)
{
    EXPECT_EQ(vgsmith::RunTool({"/bin/sh", "-c", "exit 0"}).shell_status(), 0);
    EXPECT_EQ(vgsmith::RunTool({"/bin/sh", "-c", "exit 3"}).shell_status(), 3);
    // A program ended by a signal has failed.
    EXPECT_EQ(vgsmith::RunTool({"/bin/sh", "-c", "kill -TERM $$"}).shell_status(), 128 + 15);
    EXPECT_EQ(vgsmith::RunTool({"/nonexistent/tool"}).shell_status(), 127);
    EXPECT_EQ(vgsmith::RunTool({}).shell_status(), 127);
    const slib::RunResult ran = vgsmith::RunTool({"/bin/sh", "-c", "exit 2"});
    EXPECT_EQ(ran.shell_status(), 2);
    EXPECT_EQ(ran.status, 2 << 8);
}

TEST(RunTool, ArgumentsReachTheProgramVerbatim)
{
    // Text that a shell would act on is one plain argument.
    EXPECT_EQ(vgsmith::RunTool({"/bin/sh", "-c", "test \"$1\" = '/dev/md2; exit 9 > x'", "sh", "/dev/md2; exit 9 > x"})
                  .shell_status(),
              0);
    auto lines = Lines({"/bin/sh", "-c", "printf '%s\\n' \"$@\"", "sh", "a b", "|", "$(id)"});
    EXPECT_EQ(lines, (std::vector<std::string>{"a b\n", "|\n", "$(id)\n"}));
}

TEST(RunTool, StandardStreamsAreNull)
{
    // stdin at end of file, output discarded: nothing leaks into the test's streams.
    EXPECT_EQ(vgsmith::RunTool({"/bin/sh", "-c", "read x; test -z \"$x\" && echo out && echo err >&2"}).shell_status(),
              0);
}

TEST(RunTool, CallersEnvironment)
{
    // The LVM tools see the caller's environment (LVM_SYSTEM_DIR and the like).
    ASSERT_EQ(setenv("VGSMITH_TEST_SETTING", "kept value", 1), 0);
    EXPECT_EQ(Lines({"/bin/sh", "-c", "printf '%s\\n' \"$VGSMITH_TEST_SETTING\""}),
              (std::vector<std::string>{"kept value\n"}));
    unsetenv("VGSMITH_TEST_SETTING");
}

TEST(ReadToolLines, LinesAsTheyCome)
{
    int result = -1;
    EXPECT_EQ(Lines({"/bin/printf", "  a|b\n  c||\nlast"}, &result),
              (std::vector<std::string>{"  a|b\n", "  c||\n", "last"}));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Lines({"/bin/true"}, &result).empty());
    EXPECT_EQ(result, 0);
    Lines({"/nonexistent/tool"}, &result);
    EXPECT_EQ(result, -1);
}

TEST(ReadToolLines, StopsEarlyWithoutHanging)
{
    int seen = 0;
    // The child keeps writing; stopping must not wait for it to finish on its own.
    int r = vgsmith::ReadToolLines({"/usr/bin/yes", "line"}, [&](std::string_view) { return ++seen < 3; });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(seen, 3);
}

TEST(ReadToolLines, LongLinesWhole)
{
    std::string big(100000, 'x');
    auto lines = Lines({"/bin/printf", "%s", big.c_str()});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], big);
}

TEST(CommandText, JoinedByBlanks)
{
    EXPECT_EQ(slib::command_text({"/sbin/pvremove", "-ff", "-y", "/dev/sdc"}), "/sbin/pvremove -ff -y /dev/sdc");
    EXPECT_EQ(slib::command_text({}), "");
}

} // namespace
