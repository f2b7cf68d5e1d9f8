// Functions of the test run inside the sandbox and report back.
#include "sandbox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using storalis::test::RunOptions;
using storalis::test::Sandbox;

// The lambda runs in a separate process that sees the sandboxed tree. It reads a file the test
// wrote, and what it writes under /tmp can be read back through sb.read. Its return value becomes
// the status.
TEST(SandboxCall, FunctionSeesTheApplianceTree) {
    Sandbox sb;
    sb.write("/etc/kivoinfo.conf", "unique=\"x\"\n");
    auto r = sb.call([] {
        std::ifstream in("/etc/kivoinfo.conf");
        std::string line;
        std::getline(in, line);
        fs::create_directories("/tmp/lock");
        std::ofstream("/tmp/lock/.lock.kivoinfo") << "held";
        return line == "unique=\"x\"" ? 0 : 3;
    });
    EXPECT_TRUE(r.ok()) << r;
    EXPECT_EQ(sb.read("/tmp/lock/.lock.kivoinfo"), "held");
}

// Each report becomes one line of r.report, with a newline added only when missing. stdout and
// stderr come back separately and unchanged.
TEST(SandboxCall, ResultReportAndStreamsComeBack) {
    Sandbox sb;
    auto r = sb.call([] {
        Sandbox::report("first note");
        Sandbox::report("second note\n");
        std::printf("printed");
        std::fprintf(stderr, "warned");
        return 7;
    });
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.report, "first note\nsecond note\n");
    EXPECT_EQ(r.out, "printed");
    EXPECT_EQ(r.err, "warned");
}

// A failed gtest expectation inside the child sets status 1 and carries its message, including
// file and line, back in report. The failure is not lost with the child process.
TEST(SandboxCall, FailedAssertionsInTheChildComeBack) {
    Sandbox sb;
    auto r = sb.call([] {
        EXPECT_EQ(1 + 1, 3) << "arithmetic";
        return 0;
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.report.find("arithmetic"), std::string::npos) << r;
    EXPECT_NE(r.report.find("call_test.cpp:"), std::string::npos) << r;
}

// A thrown exception gives a nonzero status and its message in report. An _exit code passes
// through as the status.
TEST(SandboxCall, ExceptionsAndCrashesAreContained) {
    Sandbox sb;
    auto thrown = sb.call([]() -> int { throw std::runtime_error("boom"); });
    EXPECT_NE(thrown.status, 0);
    EXPECT_NE(thrown.report.find("boom"), std::string::npos) << thrown;
    auto aborted = sb.call([]() -> int { _exit(44); });
    EXPECT_EQ(aborted.status, 44);
}

// A variable set in the parent is not inherited, PATH is fixed, and options.env overrides
// STORALIS_SIM_STATE. The variable is unset again afterwards so that later tests in this process
// don't see it.
TEST(SandboxCall, EnvironmentIsClean) {
    Sandbox sb;
    ::setenv("STORALIS_TEST_LEAK", "1", 1);
    RunOptions options;
    options.env = {{"STORALIS_SIM_STATE", "/dev/.storalis/sim/other"}};
    auto r = sb.call(
        [] {
            if (std::getenv("STORALIS_TEST_LEAK")) Sandbox::report("leaked");
            Sandbox::report(std::string(std::getenv("PATH")) + " " + std::getenv("STORALIS_SIM_STATE"));
            return 0;
        },
        options);
    ::unsetenv("STORALIS_TEST_LEAK");
    EXPECT_TRUE(r.ok()) << r;
    EXPECT_EQ(r.report, "/usr/sbin:/usr/bin:/sbin:/bin /dev/.storalis/sim/other\n");
}

// report with no sandbox running is a no-op; the test passes as long as nothing crashes.
TEST(SandboxCall, ReportOutsideASandboxIsIgnored) {
    Sandbox::report("nobody listens");
    SUCCEED();
}
