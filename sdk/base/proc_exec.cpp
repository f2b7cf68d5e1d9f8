/*
 * Runs a program with up to four arguments in a forked child and waits for it, returning its exit
 * status or -1. The child gets /dev/null as its standard streams, drops file locks, starts its own
 * session in / and runs with an empty environment. ChildWaitable clears SA_NOCLDWAIT for the span
 * of fork and wait, so waitpid can still collect the status.
 */
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sdk/error.h>
#include <sdk/lock.h>
#include <sdk/proc.h>

namespace {

/* SA_NOCLDWAIT would let the kernel reap the child before we can wait for it. */
class ChildWaitable {
public:
    // Changes the SIGCHLD action only when SA_NOCLDWAIT is set. restore_ is set only if that
    // change succeeded, so the destructor puts back exactly the saved action.
    ChildWaitable()
    {
        struct sigaction action {};
        if (sigaction(SIGCHLD, nullptr, &action) == 0 && (action.sa_flags & SA_NOCLDWAIT)) {
            saved_ = action;
            action.sa_flags &= ~SA_NOCLDWAIT;
            restore_ = sigaction(SIGCHLD, &action, nullptr) == 0;
        }
    }
    ~ChildWaitable()
    {
        if (restore_)
            sigaction(SIGCHLD, &saved_, nullptr);
    }
    ChildWaitable(const ChildWaitable &) = delete;
    ChildWaitable &operator=(const ChildWaitable &) = delete;

private:
    struct sigaction saved_ {};
    bool restore_ = false;
};

[[noreturn]] void run_child(const char *path, char *const argv[])
{
    /* Never run attached to the caller's terminal or pipes. */
    int null_fd = open("/dev/null", O_RDWR);
    // Failing to redirect exits with 255, the same status as a failed exec.
    if (null_fd < 0 || dup2(null_fd, STDIN_FILENO) < 0 || dup2(null_fd, STDOUT_FILENO) < 0 ||
        dup2(null_fd, STDERR_FILENO) < 0)
        _exit(255);
    // If /dev/null landed on descriptor 0, 1 or 2 it is kept, since it is now that stream.
    if (null_fd > STDERR_FILENO)
        close(null_fd);
    SLIBFileLockCloseAll();
    setsid();
    if (chdir("/") == 0) {
        char *const empty_environment[] = {nullptr};
        // execve returns only on failure and falls through to _exit(255). A caller cannot tell
        // that from a program that exits with 255.
        execve(path, argv, empty_environment);
    }
    _exit(255);
}

// Retries waitpid after signal interruptions. ECHILD is reported as 0; other wait failures and
// children ended by a signal give -1.
int wait_for(pid_t child)
{
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0)
        return errno == ECHILD ? 0 : -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

extern "C" int SLIBProcExec(const char *path, const char *first, const char *second, const char *third,
                            const char *fourth)
{
    if (path == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    /* The arguments end at the first NULL. */
    const char *given[] = {first, second, third, fourth};
    // Six slots hold path, four arguments and a null end. Copying stops at the first null, so
    // (path, "a", nullptr, "c") runs with argv {path, "a"}.
    char *argv[6] = {const_cast<char *>(path)};
    for (int i = 0; i < 4 && given[i] != nullptr; ++i)
        argv[i + 1] = const_cast<char *>(given[i]);

    // Lives until the function returns, so the SIGCHLD action is restored only after the wait.
    ChildWaitable waitable;
    pid_t child = fork();
    if (child == 0)
        run_child(path, argv);
    int result = child < 0 ? -1 : wait_for(child);
    if (result < 0) {
        SLIB_ERR(ERR_EXEC_FAILED);
        SLIB_LOG_AT(LOG_ERR, "failed to run %s", path);
    }
    return result;
}
