#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sdk/internal/toolkit.h>

namespace slib {
namespace {

/* Changes a signal's action for the life of the object, when change says there is something
 * to change, and puts the caller's action back. */
class SignalActionScope {
public:
    SignalActionScope(int signal, bool (*change)(struct sigaction &action)) : signal_(signal)
    {
        struct sigaction changed {};
        if (sigaction(signal, nullptr, &saved_) != 0)
            return;
        changed = saved_;
        if (change(changed))
            restore_ = sigaction(signal, &changed, nullptr) == 0;
    }
    ~SignalActionScope()
    {
        if (restore_)
            sigaction(signal_, &saved_, nullptr);
    }
    SignalActionScope(const SignalActionScope &) = delete;
    SignalActionScope &operator=(const SignalActionScope &) = delete;

private:
    int signal_;
    struct sigaction saved_ {};
    bool restore_ = false;
};

/* SA_NOCLDWAIT would let the kernel reap the child before we can wait for it. */
bool keep_children_waitable(struct sigaction &action)
{
    if ((action.sa_flags & SA_NOCLDWAIT) == 0)
        return false;
    action.sa_flags &= ~SA_NOCLDWAIT;
    return true;
}

/* A program that stops reading its input must not end the caller with SIGPIPE. */
bool ignore_broken_pipe(struct sigaction &action)
{
    action.sa_flags &= ~SA_SIGINFO;
    action.sa_handler = SIG_IGN;
    return true;
}

bool leave_unchanged(struct sigaction &) { return false; }

struct Pipe2 {
    Fd read_end;
    Fd write_end;
    bool open()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        read_end.reset(fds[0]);
        write_end.reset(fds[1]);
        return true;
    }
};

/* Tells the parent through the report pipe that the program was not executed, then ends. */
[[noreturn]] void exec_failed(int report_fd, int status)
{
    const int err = errno;
    (void)!write(report_fd, &err, sizeof(err));
    _exit(status);
}

/* Only async-signal-safe calls from here to the exec. The report pipe closes on a successful
 * exec, so the parent reads nothing from it then. */
[[noreturn]] void exec_child(char *const argv[], const RunOptions &options, int input_fd, int output_fd,
                             int report_fd)
{
    const int null_fd = options.quiet ? open("/dev/null", O_RDWR) : -1;
    if (options.quiet && null_fd < 0)
        exec_failed(report_fd, options.exec_failure_status);
    const int in = input_fd >= 0 ? input_fd : null_fd;
    const int out = output_fd >= 0 ? output_fd : null_fd;
    if ((in >= 0 && dup2(in, STDIN_FILENO) < 0) || (out >= 0 && dup2(out, STDOUT_FILENO) < 0) ||
        (null_fd >= 0 && dup2(null_fd, STDERR_FILENO) < 0))
        exec_failed(report_fd, options.exec_failure_status);
    if (options.in_child != nullptr)
        options.in_child();
    if (options.detached) {
        setsid();
        if (chdir("/") != 0)
            exec_failed(report_fd, options.exec_failure_status);
        char *const empty_environment[] = {nullptr};
        execve(argv[0], argv, empty_environment);
    } else {
        execv(argv[0], argv);
    }
    exec_failed(report_fd, options.exec_failure_status);
}

/* True when the child reported that it could not execute the program. */
bool child_reported_exec_failure(const Fd &report)
{
    int err = 0;
    ssize_t n;
    while ((n = read(report.get(), &err, sizeof(err))) < 0 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(sizeof(err));
}

int wait_for(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        /* Reaped behind our back by a SIGCHLD setting: nothing says it failed. */
        if (errno == ECHILD)
            return 0;
        if (errno != EINTR)
            return -1;
    }
    return status;
}

/* Hands complete lines of text to the reader; false once it wants no more. */
class LineSplitter {
public:
    explicit LineSplitter(const std::function<bool(std::string_view)> &reader) : reader_(reader) {}

    bool add(std::string_view data)
    {
        pending_.append(data);
        size_t start = 0;
        for (size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
            if (!reader_(std::string_view(pending_).substr(start, end + 1 - start))) {
                pending_.clear();
                return false;
            }
        }
        pending_.erase(0, start);
        return true;
    }
    void finish()
    {
        if (!pending_.empty())
            reader_(pending_);
        pending_.clear();
    }

private:
    const std::function<bool(std::string_view)> &reader_;
    std::string pending_;
};

void set_non_blocking(const Fd &fd)
{
    if (fd.valid())
        fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
}

/* Feeds the input and reads the output until both are done; our ends are closed on return.
 * Both ends are non-blocking, so a program that writes before it has read all its input
 * cannot hold us in a write while it waits for us to read. */
void exchange(Fd &to_child, const std::string *input, Fd &from_child,
              const std::function<bool(std::string_view)> &on_line)
{
    LineSplitter lines(on_line);
    size_t written = 0;
    if (input == nullptr || input->empty())
        to_child.reset();
    set_non_blocking(to_child);
    set_non_blocking(from_child);
    while (to_child.valid() || from_child.valid()) {
        struct pollfd watched[2] = {{to_child.get(), POLLOUT, 0}, {from_child.get(), POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (watched[0].revents != 0) {
            const ssize_t n = write(to_child.get(), input->data() + written, input->size() - written);
            if (n > 0)
                written += static_cast<size_t>(n);
            if ((n < 0 && errno != EINTR && errno != EAGAIN) || written == input->size())
                to_child.reset();
        }
        if (watched[1].revents != 0) {
            char buffer[4096];
            const ssize_t n = read(from_child.get(), buffer, sizeof(buffer));
            if (n > 0 && !lines.add(std::string_view(buffer, static_cast<size_t>(n))))
                from_child.reset();
            else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                lines.finish();
                from_child.reset();
            }
        }
    }
}

} // namespace

bool RunResult::exited() const { return started() && WIFEXITED(status); }

bool RunResult::succeeded() const { return exited() && WEXITSTATUS(status) == 0; }

int RunResult::shell_status() const
{
    if (!started())
        return 127;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 127;
}

RunResult run_program(const char *const argv[], const RunOptions &options)
{
    RunResult result;
    if (argv == nullptr || argv[0] == nullptr)
        return result;
    Pipe2 input;
    Pipe2 output;
    Pipe2 report;
    if ((options.input != nullptr && !input.open()) || (options.on_output_line && !output.open()) ||
        !report.open())
        return result;
    SignalActionScope waitable(SIGCHLD, keep_children_waitable);
    SignalActionScope broken_pipe(SIGPIPE, options.input != nullptr ? ignore_broken_pipe : leave_unchanged);
    const pid_t child = fork();
    if (child < 0)
        return result;
    if (child == 0)
        exec_child(const_cast<char *const *>(argv), options, input.read_end.get(), output.write_end.get(),
                   report.write_end.get());
    input.read_end.reset();
    output.write_end.reset();
    report.write_end.reset();
    result.exec_failed = child_reported_exec_failure(report.read_end);
    exchange(input.write_end, options.input, output.read_end, options.on_output_line);
    result.status = wait_for(child);
    return result;
}

RunResult run_program(const std::vector<std::string> &argv, const RunOptions &options)
{
    std::vector<const char *> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string &argument : argv)
        pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
    return run_program(pointers.data(), options);
}

std::string command_text(const std::vector<std::string> &argv)
{
    std::string text;
    for (const std::string &argument : argv) {
        if (!text.empty())
            text += ' ';
        text += argument;
    }
    return text;
}

} // namespace slib
