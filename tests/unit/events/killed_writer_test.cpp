// A writer killed with SIGKILL before any one of its system calls: the log it leaves reads
// back as whole records, the old ones (but perhaps the oldest) and perhaps the new one.
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "emulation.h"
#include "events_test.h"

namespace events_test {
namespace {

// Runs fn in a traced child and kills it at the entry of its n-th system call after it
// stopped itself. False when fn ended before that call.
bool killed_before_call(int n, const std::function<int()> &fn)
{
    pid_t pid = fork();
    if (pid == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int entries = 0;
    for (;;) {
        ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
        if (waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status))
            return false;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80))
            continue;
        __ptrace_syscall_info info{};
        ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info);
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && ++entries == n) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return true;
        }
    }
}

// Whether now is a tail of before, then perhaps added.
bool old_tail_then(const std::vector<std::string> &before, const std::vector<std::string> &now,
                   const std::string &added)
{
    for (size_t first = 0; first <= before.size(); ++first) {
        std::vector<std::string> tail(before.begin() + static_cast<long>(first), before.end());
        if (now == tail)
            return true;
        tail.push_back(added);
        if (now == tail)
            return true;
    }
    return false;
}

struct Scenario {
    const char *name;
    int limit;             // of the setting the event is appended with
    int records_before;    // appended with limit 200 before
    int length;            // of the event
};

TEST_F(EventLogTest, KilledWriterLeavesAReadableLog)
{
    STORALIS_SKIP_UNDER_QEMU_USER("has no ptrace, which stops the writer at each of its system calls");
    const Scenario scenarios[] = {
        {"new log", 200, 0, 50},        {"room left", 200, 2, 50},  {"wraps", 200, 3, 50},
        {"wrapped, drops", 200, 4, 50}, {"passes the marker", 200, 5, 50},
        {"starts anew", 200, 3, 180},   {"shrinks first", 120, 3, 50},
    };
    in_sandbox([&] {
        setenv("USERNAME", kUser, 1);
        for (const Scenario &s : scenarios) {
            unlink(kSysLog);
            write_file("/etc/kivolog.conf", conf_with_limit(200));
            for (int i = 0; i < s.records_before; ++i)
                ASSERT_EQ(log_event("old " + std::to_string(i), 50), 0) << s.name;
            write_file("/etc/kivolog.conf", conf_with_limit(s.limit));
            const bool existed = s.records_before > 0;
            const std::string saved = read_file(kSysLog);
            const std::vector<std::string> before = existed ? log_texts(kSysLog).texts : std::vector<std::string>{};
            const std::string added = event_text("new", s.length);

            int kills = 0;
            for (int n = 1; n < 1000; ++n) {
                if (existed)
                    write_file(kSysLog, saved);
                else
                    unlink(kSysLog);
                if (!killed_before_call(n, [&] { return log_event("new", s.length); }))
                    break;
                ++kills;
                if (access(kSysLog, F_OK) != 0)
                    continue; // killed before the log was made
                LogTexts now = log_texts(kSysLog);
                ASSERT_GE(now.result, 0) << s.name << ", killed before call " << n;
                ASSERT_TRUE(old_tail_then(before, now.texts, added)) << s.name << ", killed before call " << n;
                // The next writer finds the log usable.
                ASSERT_EQ(log_event("after", 50), 0) << s.name << ", killed before call " << n;
                ASSERT_EQ(log_texts(kSysLog).texts.back(), event_text("after", 50)) << s.name;
            }
            EXPECT_GT(kills, 10) << s.name;
        }
    });
}

} // namespace
} // namespace events_test
