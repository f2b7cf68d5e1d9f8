// Eight processes appending to one log at once: the lock keeps every record whole.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

#include <sdk/internal/toolkit.h>

#include "events_test.h"

namespace events_test {
namespace {

constexpr int kWriters = 8;
constexpr int kEvents = 2000;

// Each writer's records: "w<writer> <n>" in the first text.
void append_from_writers()
{
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
            setenv("USERNAME", kUser, 1);
            int failed = 0;
            for (int n = 0; n < kEvents; ++n) {
                std::string text = "w" + std::to_string(w) + " " + std::to_string(n);
                failed += KIVOLogSet(1, 1, 0x11800E02, text.c_str(), nullptr, nullptr, nullptr) != 0;
            }
            _exit(failed == 0 ? 0 : 1);
        }
        writers.push_back(pid);
    }
    for (pid_t pid : writers) {
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_EQ(status, 0) << "a writer failed to append";
    }
}

// Per writer, the numbers of its records in log order.
std::map<int, std::vector<int>> by_writer(const std::vector<std::string> &texts)
{
    std::map<int, std::vector<int>> numbers;
    for (const std::string &text : texts) {
        int writer = -1;
        int n = -1;
        EXPECT_EQ(std::sscanf(text.c_str(), "w%d %d", &writer, &n), 2) << text;
        numbers[writer].push_back(n);
    }
    return numbers;
}

TEST_F(EventLogTest, EightWritersLoseNothingWhenTheLimitIsLarge)
{
    sb().write("/etc/kivolog.conf", conf_with_limit(4000000));
    in_sandbox([] {
        append_from_writers();
        LogTexts log = log_texts(kSysLog);
        ASSERT_EQ(log.result, kWriters * kEvents);
        std::map<int, std::vector<int>> numbers = by_writer(log.texts);
        ASSERT_EQ(numbers.size(), static_cast<size_t>(kWriters));
        for (const auto &[writer, seen] : numbers) {
            ASSERT_EQ(seen.size(), static_cast<size_t>(kEvents)) << "writer " << writer;
            for (int n = 0; n < kEvents; ++n)
                ASSERT_EQ(seen[static_cast<size_t>(n)], n) << "writer " << writer;
        }
    });
}

TEST_F(EventLogTest, EightWritersOnASmallLogLoseOnlyTheOldest)
{
    sb().write("/etc/kivolog.conf", conf_with_limit(8192));
    in_sandbox([] {
        append_from_writers();
        LogTexts log = log_texts(kSysLog);
        ASSERT_GT(log.result, 100);
        EXPECT_LE(read_file(kSysLog).size(), 8192U);
        // What is left of each writer is the end of its sequence, in order, without gaps.
        for (const auto &[writer, seen] : by_writer(log.texts)) {
            for (size_t i = 0; i < seen.size(); ++i)
                ASSERT_EQ(seen[i], kEvents - static_cast<int>(seen.size() - i)) << "writer " << writer;
        }
    });
}

// How many processes wait for a lock (the kernel lists each waiter with "->").
int lock_waiters()
{
    std::string locks = read_file("/proc/locks");
    int waiters = 0;
    for (size_t at = locks.find("->"); at != std::string::npos; at = locks.find("->", at + 2))
        ++waiters;
    return waiters;
}

// Starts fn in a child that has let go of the test's descriptors, and waits until it queues
// on the log's lock as waiter number waiters.
pid_t queued_on_lock(int waiters, int held_fd, const std::function<int()> &fn)
{
    pid_t pid = fork();
    if (pid == 0) {
        close(held_fd);
        _exit(fn());
    }
    for (int polls = 0; lock_waiters() < waiters; ++polls) {
        EXPECT_LT(polls, 30000) << "no waiter on the lock";
        if (polls >= 30000)
            break;
        usleep(1000);
    }
    return pid;
}

int exit_status(pid_t pid)
{
    int status = -1;
    waitpid(pid, &status, 0);
    return status;
}

TEST_F(EventLogTest, WriterWaitsForTheLock)
{
    sb().write("/etc/kivolog.conf", conf_with_limit(65536));
    in_sandbox([] {
        setenv("USERNAME", kUser, 1);
        ASSERT_EQ(log_event("first", 50), 0);
        const std::string before = read_file(kSysLog);
        slib::Fd held(open(kSysLog, O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(flock(held.get(), LOCK_EX), 0);
        pid_t writer = queued_on_lock(1, held.get(), [] { return log_event("second", 50) == 0 ? 0 : 1; });
        EXPECT_EQ(read_file(kSysLog), before);
        held.reset();
        EXPECT_EQ(exit_status(writer), 0);
        EXPECT_EQ(log_texts(kSysLog).texts,
                  (std::vector<std::string>{event_text("first", 50), event_text("second", 50)}));
    });
}

// A shrink replaces the log under its lock: a writer waiting meanwhile appends to the new file.
TEST_F(EventLogTest, WriterWaitingDuringAShrinkKeepsItsRecord)
{
    sb().write("/etc/kivolog.conf", conf_with_limit(65536));
    in_sandbox([] {
        setenv("USERNAME", kUser, 1);
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(log_event("old " + std::to_string(i), 50), 0);
        slib::Fd held(open(kSysLog, O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(flock(held.get(), LOCK_EX), 0);
        pid_t shrink = queued_on_lock(1, held.get(), [] { return KIVOLogChangeSize(200, 1) == 0 ? 0 : 1; });
        pid_t writer = queued_on_lock(2, held.get(), [] { return log_event("waited", 50) == 0 ? 0 : 1; });
        held.reset();
        EXPECT_EQ(exit_status(shrink), 0);
        EXPECT_EQ(exit_status(writer), 0);
        LogTexts log = log_texts(kSysLog);
        ASSERT_GE(log.result, 1);
        EXPECT_EQ(log.texts.back(), event_text("waited", 50));
    });
}

} // namespace
} // namespace events_test
