// Running commands: through the shell (UPDTExecute) and without one (UPDTExecuteArgv).
#include <string>

#include <gtest/gtest.h>

#include "sandbox_fixture.h"
#include "run/run.h"

namespace {

using SandboxedTest = storalis::test::SandboxFixture;

// One shell command, what UPDTExecute must return for it, and the end of the failure line it must
// log.
struct ShellCase {
    const char *command;
    int result;
    const char *logged;  // the failure line's end, or null when nothing is logged
};

class ExecuteTest : public SandboxedTest, public ::testing::WithParamInterface<ShellCase> {};

TEST_P(ExecuteTest, StatusMapsToResultAndMessage)
{
    const ShellCase &c = GetParam();
    in_sandbox([&] { EXPECT_EQ(UPDTExecute(c.command), c.result) << c.command; });
    if (c.logged == nullptr) {
        // A command that succeeds logs nothing at all.
        EXPECT_TRUE(sb().syslog_messages().empty()) << all_messages();
    } else {
        // The middle of the line holds a source line number; "ret" is the exit code, so "exit 255"
        // is logged as 255 and not as the raw wait status.
        EXPECT_TRUE(logged_around("UPDTExecute(", std::string("): failed to execute cmd=[") + c.command + "], ret = " +
                                                      c.logged))
            << all_messages();
    }
}

// Any nonzero exit code gives -1, while exit 0 gives 0.
INSTANTIATE_TEST_SUITE_P(Commands, ExecuteTest,
                         ::testing::Values(ShellCase{"exit 0", 0, nullptr}, ShellCase{"exit 1", -1, "1"},
                                           ShellCase{"exit 255", -1, "255"}));

TEST_F(SandboxedTest, ExecuteOfKilledCommandFails)
{
    // A command ended by a signal did not succeed, although its status divided by 256 is 0.
    in_sandbox([] { EXPECT_EQ(UPDTExecute("kill -KILL $$"), -1); });
    // The shell kills itself with signal 9, and the logged value is that signal number.
    EXPECT_TRUE(logged_around("UPDTExecute(", "): failed to execute cmd=[kill -KILL $$], ret = 9")) << all_messages();
}

TEST_F(SandboxedTest, ExecuteOfNullCommandFails)
{
    // A null command returns -1.
    in_sandbox([] { EXPECT_EQ(UPDTExecute(nullptr), -1); });
}

TEST_F(SandboxedTest, ArgvReachesProgramUnchanged)
{
    in_sandbox([] {
        // A shell would split the last argument and run the part after ';'.
        const char *const argv[] = {"/bin/sh", "-c", "test \"$1\" = 'a b;exit 7'", "sh", "a b;exit 7", nullptr};
        EXPECT_EQ(UPDTExecuteArgv(argv), 0);
    });
}

TEST_F(SandboxedTest, ArgvFailuresGiveMinusOne)
{
    in_sandbox([] {
        const char *const failing[] = {"/bin/sh", "-c", "exit 3", nullptr};
        const char *const missing[] = {"/nonexistent/program", nullptr};
        const char *const killed[] = {"/bin/sh", "-c", "kill -KILL $$", nullptr};
        const char *const empty[] = {nullptr};
        // A nonzero exit, a program that cannot be run, a killed program, an empty argv and a null
        // argv each give -1.
        EXPECT_EQ(UPDTExecuteArgv(failing), -1);
        EXPECT_EQ(UPDTExecuteArgv(missing), -1);
        EXPECT_EQ(UPDTExecuteArgv(killed), -1);
        EXPECT_EQ(UPDTExecuteArgv(empty), -1);
        EXPECT_EQ(UPDTExecuteArgv(nullptr), -1);
    });
    // The logged command joins the argv elements with single blanks, followed by the exit code 3.
    EXPECT_TRUE(logged_around("UPDTExecuteArgv(", "): failed to execute cmd=[/bin/sh -c exit 3], ret = 3"))
        << all_messages();
    // A program that cannot be run is logged with ret = 127.
    EXPECT_TRUE(logged_around("UPDTExecuteArgv(", "): failed to execute cmd=[/nonexistent/program], ret = 127"))
        << all_messages();
}

}  // namespace
