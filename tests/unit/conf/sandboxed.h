// Runs test bodies inside the sandbox, where /tmp/lock/, /etc and /var/run are the scenario's own,
// and small process helpers for the tests that need a second process.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "sandbox_fixture.h"

namespace conf_test {

using SandboxedTest = storalis::test::SandboxFixture;

// Runs fn in a forked child and returns its exit status (-1 if it did not exit).
inline int in_child(const std::function<int()> &fn)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(fn());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A second process that runs setup, tells us it is done, and waits until released.
class Holder {
public:
    explicit Holder(const std::function<int()> &setup)
    {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0)
            return;
        if (pipe(release) != 0) {
            close(ready[0]);
            close(ready[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            char state = static_cast<char>(setup());
            (void)!write(ready[1], &state, 1);
            (void)!read(release[0], &state, 1);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_fd_ = release[1];
        char state = 1;
        ok_ = read(ready[0], &state, 1) == 1 && state == 0;
        close(ready[0]);
    }
    ~Holder()
    {
        if (release_fd_ >= 0)
            close(release_fd_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;

    bool ok() const { return ok_; }

private:
    pid_t pid_ = -1;
    int release_fd_ = -1;
    bool ok_ = false;
};

} // namespace conf_test
