// Running programs detached from the caller, pid files and the system daemon's signal, in the sandbox.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sdk/error.h>
#include <sdk/lock.h>
#include <sdk/proc.h>

#include "../conf/conf_fixture.h"
#include "../conf/sandboxed.h"

namespace {

using conf_test::read_file;
using ProcExecTest = conf_test::SandboxedTest;

// A shell snippet whose "$0" is the file it writes.
int run_script(const char *script, const char *out)
{
    // The script becomes the shell's "-c" text and out becomes its "$0", so each script writes to
    // "$0"; the trailing nullptr ends the argument list.
    return SLIBProcExec("/bin/sh", "-c", script, out, nullptr);
}

TEST_F(ProcExecTest, ReturnsExitStatus)
{
    in_sandbox([] {
        struct Case {
            const char *path;
            const char *first;
            const char *second;
            int result;
        } cases[] = {
            {"/bin/true", nullptr, nullptr, 0},
            {"/bin/false", nullptr, nullptr, 1},
            {"/bin/sh", "-c", "exit 42", 42},
            {"/no/such/program", nullptr, nullptr, 255},
            {"/etc", nullptr, nullptr, 255},
        };
        // A path that cannot run, whether missing or a directory, yields 255 rather than -1, while
        // a program that runs gives its own exit code, such as 42 from sh.
        for (const Case &c : cases)
            EXPECT_EQ(SLIBProcExec(c.path, c.first, c.second, nullptr, nullptr), c.result) << c.path;
    });
}

TEST_F(ProcExecTest, ArgumentsEndAtFirstNull)
{
    in_sandbox([] {
        const char *script = "echo \"$# $*\" > \"$0\"";
        // Traced: sh -c script /tmp/args sets $0 to /tmp/args and leaves no positional arguments,
        // so "$# $*" expands to "0 " and the file holds "0 \n".
        EXPECT_EQ(SLIBProcExec("/bin/sh", "-c", script, "/tmp/args", nullptr), 0);
        EXPECT_EQ(read_file("/tmp/args"), "0 \n");
        // The fourth argument is dropped because the third ends the list.
        EXPECT_EQ(SLIBProcExec("/bin/sh", "-c", script, "/tmp/args", nullptr), 0);
        EXPECT_EQ(read_file("/tmp/args"), "0 \n");
    });
}

TEST_F(ProcExecTest, ChildIsDetached)
{
    in_sandbox([] {
        // The variable is set in this process; an empty dump of /proc/self/environ shows that the
        // child starts with no environment at all.
        setenv("SECRET_TOKEN", "leak", 1);
        ASSERT_EQ(run_script("/usr/bin/tr '\\0' '\\n' < /proc/self/environ > \"$0\"", "/tmp/env"), 0);
        EXPECT_EQ(read_file("/tmp/env"), "");

        // After set --, $1 is the output path and $2 onward are the fields of /proc/self/stat, so
        // $7 is the session id; it equals $$ only when the shell leads its own session.
        ASSERT_EQ(run_script("set -- \"$0\" $(/usr/bin/cat /proc/self/stat); [ \"$7\" = \"$$\" ] && echo own > \"$1\"",
                             "/tmp/session"), 0);
        EXPECT_EQ(read_file("/tmp/session"), "own\n");

        // The child's working directory is the root.
        ASSERT_EQ(run_script("pwd > \"$0\"", "/tmp/cwd"), 0);
        EXPECT_EQ(read_file("/tmp/cwd"), "/\n");

        // The child's standard input is at end of file, so read fails at once.
        ASSERT_EQ(run_script("if read line; then echo data; else echo eof; fi > \"$0\"", "/tmp/stdin"), 0);
        EXPECT_EQ(read_file("/tmp/stdin"), "eof\n");
    });
}

TEST_F(ProcExecTest, ChildHoldsNoLockStreams)
{
    in_sandbox([] {
        // The write lock is held while the child runs; the child's descriptor listing must not
        // name the lock file, so the lock's descriptor is not passed on.
        ASSERT_EQ(ErrSLIBFileLock(SLIB_LOCK_PW | SLIB_LOCK_WRITE, 5), 0);
        ASSERT_EQ(run_script("/usr/bin/ls -l /proc/self/fd/ > \"$0\"", "/tmp/fds"), 0);
        std::string fds = read_file("/tmp/fds");
        EXPECT_EQ(fds.find("/tmp/lock"), std::string::npos) << fds;
        EXPECT_EQ(SLIBFileUnlock(SLIB_LOCK_PW), 0);
    });
}

TEST_F(ProcExecTest, KilledChildIsFailure)
{
    in_sandbox([] {
        // Clearing the code first means the check below sees only a code set by this call.
        SLIBErrorSetCode(0);
        // The shell kills itself with SIGKILL, so it has no exit status to return.
        EXPECT_EQ(SLIBProcExec("/bin/sh", "-c", "kill -9 $$", nullptr, nullptr), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_EXEC_FAILED);
        // A null program path is refused with -1.
        EXPECT_EQ(SLIBProcExec(nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    });
}

TEST_F(ProcExecTest, WaitsDespiteNoChildWait)
{
    in_sandbox([] {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        // With SA_NOCLDWAIT the kernel reaps children itself and waitpid fails with ECHILD, yet
        // the call must still return the child's 7.
        action.sa_flags = SA_NOCLDWAIT;
        ASSERT_EQ(sigaction(SIGCHLD, &action, nullptr), 0);
        EXPECT_EQ(SLIBProcExec("/bin/sh", "-c", "exit 7", nullptr, nullptr), 7);
        struct sigaction after {};
        // Reading the disposition back shows the flag is still set once the call returns.
        ASSERT_EQ(sigaction(SIGCHLD, nullptr, &after), 0);
        EXPECT_TRUE(after.sa_flags & SA_NOCLDWAIT);
    });
}

TEST(ProcPidFileRead, ReadsNumber)
{
    conf_test::TempDir dir;
    struct Case {
        const char *content;
        int result;
    } cases[] = {
        {"1234\n", 1234}, {"  77", 77}, {"abc\n", 0}, {"", 0}, {"99999999999999999999\n", 0}, {"-5\n", -5},
    };
    const std::string path = dir.file("pid");
    for (const Case &c : cases) {
        // Each case overwrites the same file: leading blanks are skipped and a minus sign is kept,
        // while text without digits, empty text and out-of-range numbers all read as 0; only a
        // missing file or a null path gives -1.
        conf_test::write_file(path, c.content);
        EXPECT_EQ(SLIBProcPidFileRead(path.c_str()), c.result) << c.content;
    }
    EXPECT_EQ(SLIBProcPidFileRead(dir.file("missing").c_str()), -1);
    EXPECT_EQ(SLIBProcPidFileRead(nullptr), -1);
}

TEST_F(ProcExecTest, ScemdSignal)
{
    in_sandbox([] {
        // With no pid file, signalling counts as success.
        std::filesystem::remove("/var/run/scemd.pid");
        EXPECT_EQ(KIVOScemdSignal(SIGUSR1), 0);

        // The forked child waits in pause() until a signal ends it.
        pid_t daemon = fork();
        if (daemon == 0) {
            pause();
            _exit(0);
        }
        std::filesystem::create_directories("/var/run");
        // The temporary stream is closed at the end of the statement, so the pid is on disk before
        // the signal call reads the file.
        std::ofstream("/var/run/scemd.pid") << daemon << "\n";
        EXPECT_EQ(KIVOScemdSignal(SIGTERM), 0);
        int status = 0;
        // Reaping the child shows that SIGTERM reached it and ended it.
        ASSERT_EQ(waitpid(daemon, &status, 0), daemon);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);

        // A pid of 0 is also reported as success.
        std::ofstream("/var/run/scemd.pid") << "0\n";
        EXPECT_EQ(KIVOScemdSignal(SIGTERM), 0);
        std::ofstream("/var/run/scemd.pid") << daemon << "\n"; // reaped: kill fails
        EXPECT_EQ(KIVOScemdSignal(SIGTERM), -1);
    });
}

} // namespace
