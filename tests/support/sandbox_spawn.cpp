// Entering the sandbox: namespaces, the overlay root, /dev, /proc and /sys, and the parent's
// loop that feeds stdin and collects stdout, stderr, reports and system-log datagrams.
//
// Process shape: the test forks A, which unshares the mount, network, pid, UTS and IPC namespaces
// (and the user namespace when not root) and forks B, pid 1 of the new pid namespace. B mounts the
// appliance's root and forks C, which runs the program or the test's function. When C ends, B
// passes C's wait status up and exits, and the kernel kills whatever C left running, so every
// pipe closes and nothing outlives the call.
#include <fcntl.h>
#include <linux/close_range.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>
#include <string_view>

#include "sandbox.h"
#include "sandbox_internal.h"

namespace fs = std::filesystem;

namespace storalis::test {

using detail::Pipe;
using detail::UniqueFd;

namespace {

constexpr int kSetupFailed = 127;
// Inside the children: a failed step is reported and ends the child.
[[noreturn]] void child_fail(const std::string& what) {
    std::string text = "sandbox: " + what + ": " + std::strerror(errno) + "\n";
    detail::write_all(detail::report_fd(), text);
    _exit(kSetupFailed);
}

void must(bool ok, const std::string& what) {
    if (!ok) child_fail(what);
}

bool write_proc(const char* path, std::string_view text) {
    UniqueFd fd(::open(path, O_WRONLY | O_CLOEXEC));
    return fd && detail::write_all(fd.get(), text);
}

void bind(const fs::path& from, const fs::path& to) {
    must(::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0,
         "bind " + from.native() + " on " + to.native());
}

// A tmpfs directory that shows the fake entries (bound from the scenario, so writes persist)
// and, for every other name, a link into the real file system mounted at real_path.
void merge(const fs::path& dest, const fs::path& fake, const fs::path& real,
           const std::string& real_path) {
    std::set<std::string> faked;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fake, ec)) {
        std::string name = entry.path().filename();
        faked.insert(name);
        fs::path target = dest / name;
        if (entry.is_symlink()) {
            must(::symlink(fs::read_symlink(entry.path()).c_str(), target.c_str()) == 0,
                 "symlink " + target.native());
        } else if (entry.is_directory()) {
            must(::mkdir(target.c_str(), 0555) == 0, "mkdir " + target.native());
            merge(target, entry.path(), real / name, real_path + "/" + name);
        } else {
            UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0444));
            must(bool(fd), "create " + target.native());
            bind(entry.path(), target);
        }
    }
    for (const auto& entry : fs::directory_iterator(real, ec)) {
        std::string name = entry.path().filename();
        if (faked.count(name) || name == ".host") continue;
        std::string link = real_path + "/" + name;
        must(::symlink(link.c_str(), (dest / name).c_str()) == 0, "symlink " + link);
    }
}

// Processes started after set-up get no entry from merge(), yet tools such as LeakSanitizer open
// /proc/<own pid>/... by number. Pids of the fresh pid namespace count up from 1, so links made in
// advance for the first few thousand cover every process of a scenario.
void link_future_pids(const fs::path& dest, const std::string& real_path) {
    constexpr int kPidLinks = 4096;
    for (int pid = 1; pid <= kPidLinks; ++pid) {
        std::string name = std::to_string(pid);
        std::string link = real_path + "/" + name;
        // Existing entries (faked or linked by merge) stay as they are.
        if (::symlink(link.c_str(), (dest / name).c_str()) != 0)
            must(errno == EEXIST, "symlink " + link);
    }
}

// /proc or /sys: a tmpfs with the scenario's fake files over a real one at <mount>/.host.
void mount_pseudo(const fs::path& mount_point, const fs::path& fake, const char* fstype,
                  const std::string& appliance_path) {
    must(::mount("tmpfs", mount_point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0555") == 0,
         "tmpfs on " + mount_point.native());
    fs::path real = mount_point / ".host";
    must(::mkdir(real.c_str(), 0555) == 0, "mkdir " + real.native());
    // Read-only: a program that writes a kernel setting the scenario did not fake must not change
    // the host's.
    constexpr unsigned long kFlags = MS_NOSUID | MS_NODEV | MS_NOEXEC | MS_RDONLY;
    if (::mount(fstype, real.c_str(), fstype, kFlags, nullptr) != 0) {
        // A user namespace may not mount a fresh one: show the host's instead.
        must(::mount(appliance_path.c_str(), real.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
                 ::mount(nullptr, real.c_str(), nullptr, MS_REMOUNT | MS_BIND | kFlags, nullptr) == 0,
             "mount " + appliance_path);
    }
    merge(mount_point, fake, real, appliance_path + "/.host");
    if (std::string_view(fstype) == "proc") link_future_pids(mount_point, appliance_path + "/.host");
}

void loopback_up() {
    UniqueFd sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!sock) return;
    ifreq req{};
    std::strcpy(req.ifr_name, "lo");
    if (::ioctl(sock.get(), SIOCGIFFLAGS, &req) != 0) return;
    req.ifr_flags = static_cast<short>(req.ifr_flags | IFF_UP);
    ::ioctl(sock.get(), SIOCSIFFLAGS, &req);
}

// keep: a host directory that stays reachable at its own path inside.
void enter_root(const fs::path& dir, bool user_ns, const fs::path& keep = {}) {
    must(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, "make / private");
    fs::path root = dir / "root";
    std::string options = "lowerdir=/,upperdir=" + (dir / "upper").native() +
                          ",workdir=" + (dir / "work").native() + (user_ns ? ",userxattr" : "");
    must(::mount("overlay", root.c_str(), "overlay", 0, options.c_str()) == 0, "overlay on " + root.native());
    bind(dir / "dev", root / "dev");
    for (auto name : detail::kHostDevices) bind(fs::path("/dev") / name, root / "dev" / name);
    must(::mount("tmpfs", (root / "dev/shm").c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") == 0,
         "tmpfs on /dev/shm");
    mount_pseudo(root / "proc", dir / "proc", "proc", "/proc");
    mount_pseudo(root / "sys", dir / "sys", "sysfs", "/sys");
    if (!keep.empty()) {
        std::error_code ec;
        fs::create_directories(root / keep.relative_path(), ec);
        must(::mount(keep.c_str(), (root / keep.relative_path()).c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0,
             "bind " + keep.native());
    }
    must(::chroot(root.c_str()) == 0, "chroot " + root.native());
    must(::chdir("/") == 0, "chdir /");
    loopback_up();
}

void enter_namespaces(int spaces = CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWPID | CLONE_NEWUTS | CLONE_NEWIPC) {
    if (::geteuid() == 0) {
        must(::unshare(spaces) == 0, "unshare");
        return;
    }
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    must(::unshare(spaces | CLONE_NEWUSER) == 0, "unshare with a user namespace");
    must(write_proc("/proc/self/setgroups", "deny"), "setgroups");
    must(write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1"), "uid_map");
    must(write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"), "gid_map");
}

struct ChildFailures : ::testing::EmptyTestEventListener {
    bool failed = false;
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed()) return;
        failed = true;
        std::string where = result.file_name() ? result.file_name() : "?";
        Sandbox::report(where + ":" + std::to_string(result.line_number()) + ": " + result.summary());
    }
};

// Called inside the sandbox, so appliance paths are real paths.
std::vector<std::string> child_environment(const RunOptions& options) {
    std::map<std::string, std::string> env = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"},
                                              {"HOME", "/root"}};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) env[name] = value;
    }
    if (fs::exists(fs::path(kSimStatePath))) env["STORALIS_SIM_STATE"] = std::string(kSimStatePath);
    for (const auto& [name, value] : options.env) env[name] = value;
    std::vector<std::string> list;
    for (const auto& [name, value] : env) list.push_back(name + "=" + value);
    return list;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (auto& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

struct Channels {
    Pipe in, out, err, report, status;
};

// C: the program or the function, with the pipes as its standard streams.
[[noreturn]] void run_child(const RunOptions& options, bool exec_mode,
                            const std::function<int()>& fn, const std::vector<std::string>& argv,
                            int host_exe, Channels& ch) {
    must(::dup2(ch.in.read.get(), 0) == 0 && ::dup2(ch.out.write.get(), 1) == 1 &&
             ::dup2(ch.err.write.get(), 2) == 2,
         "standard streams");
    ch.status.write.reset();
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    must(::chdir(options.cwd.c_str()) == 0, "chdir " + options.cwd);
    std::vector<std::string> env = child_environment(options);
    if (exec_mode) {
        std::vector<std::string> args = argv;
        auto arg_ptrs = pointers(args);
        auto env_ptrs = pointers(env);
        ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
        if (::access(argv[0].c_str(), X_OK) == 0 || host_exe < 0) {
            ::execve(argv[0].c_str(), arg_ptrs.data(), env_ptrs.data());
        } else {
            ::execveat(host_exe, "", arg_ptrs.data(), env_ptrs.data(), AT_EMPTY_PATH);
            // qemu-user has no execveat: the descriptor's path in /proc names the same program.
            if (errno == ENOSYS) {
                const std::string by_descriptor = "/proc/self/fd/" + std::to_string(host_exe);
                ::execve(by_descriptor.c_str(), arg_ptrs.data(), env_ptrs.data());
            }
        }
        child_fail("exec " + argv[0]);
    }
    ::closelog();  // a connection of the test process would bypass the sandbox's /dev/log
    ::clearenv();
    for (auto& entry : env) ::putenv(entry.data());
    auto* failures = new ChildFailures;
    ::testing::UnitTest::GetInstance()->listeners().Append(failures);
    int rc = kSetupFailed;
    try {
        rc = fn();
    } catch (const std::exception& e) {
        Sandbox::report(std::string("uncaught exception: ") + e.what());
    } catch (...) {
        Sandbox::report("uncaught exception");
    }
    if (failures->failed && rc == 0) rc = 1;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(rc);
}

// B: pid 1 of the sandbox.
[[noreturn]] void run_init(const fs::path& dir, const RunOptions& options, bool exec_mode,
                           const std::function<int()>& fn, const std::vector<std::string>& argv,
                           int host_exe, Channels& ch, bool user_ns) {
    enter_root(dir, user_ns);
    pid_t child = ::fork();
    must(child >= 0, "fork");
    if (child == 0) run_child(options, exec_mode, fn, argv, host_exe, ch);
    int status = 0;
    for (;;) {
        pid_t pid = ::waitpid(-1, &status, 0);
        if (pid == child) break;
        if (pid < 0 && errno != EINTR) child_fail("wait");
    }
    detail::write_all(ch.status.write.get(),
                      std::string_view(reinterpret_cast<const char*>(&status), sizeof status));
    _exit(0);
}

// A: makes the namespaces, then waits for their init.
[[noreturn]] void run_bridge(const fs::path& dir, const RunOptions& options, bool exec_mode,
                             const std::function<int()>& fn, const std::vector<std::string>& argv,
                             Channels& ch, int log_fd) {
    ::setpgid(0, 0);
    ::close(log_fd);
    ch.in.write.reset();
    ch.out.read.reset();
    ch.err.read.reset();
    ch.report.read.reset();
    ch.status.read.reset();
    detail::report_fd() = ch.report.write.get();
    int host_exe = -1;
    if (exec_mode && !argv.empty() && !argv[0].empty() && argv[0][0] == '/') {
        host_exe = ::open(argv[0].c_str(), O_PATH | O_CLOEXEC);
    }
    bool user_ns = ::geteuid() != 0;
    enter_namespaces();
    pid_t init = ::fork();
    must(init >= 0, "fork");
    if (init == 0) run_init(dir, options, exec_mode, fn, argv, host_exe, ch, user_ns);
    ch = Channels{};
    int status = 0;
    while (::waitpid(init, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : kSetupFailed);
}

void ignore_sigpipe() {
    static const bool done = [] {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &action, nullptr);
        return true;
    }();
    (void)done;
}

bool read_some(UniqueFd& fd, std::string& into) {
    std::array<char, 65536> chunk;
    ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) {
        fd.reset();
        return false;
    }
    into.append(chunk.data(), static_cast<size_t>(n));
    return true;
}

}  // namespace

void Sandbox::report(std::string_view text) {
    if (detail::report_fd() < 0) return;
    std::string line(text);
    if (line.empty() || line.back() != '\n') line += '\n';
    detail::write_all(detail::report_fd(), line);
}

RunResult Sandbox::run(const std::vector<std::string>& argv, const RunOptions& options) {
    if (argv.empty()) throw std::invalid_argument("run needs a program");
    return spawn({}, true, options, argv);
}

RunResult Sandbox::call(const std::function<int()>& fn, const RunOptions& options) {
    return spawn(fn, false, options, {});
}

namespace {

// The parent keeps only its own ends: reading stdout, stderr, reports and the status, writing stdin.
void keep_parent_ends(Channels& ch) {
    ch.in.read.reset();
    ch.out.write.reset();
    ch.err.write.reset();
    ch.report.write.reset();
    ch.status.write.reset();
    ::fcntl(ch.in.write.get(), F_SETFL, O_NONBLOCK);
}

void feed_stdin(UniqueFd& in, std::string_view& input) {
    ssize_t n = ::write(in.get(), input.data(), input.size());
    if (n > 0) input.remove_prefix(static_cast<size_t>(n));
    if ((n < 0 && errno != EAGAIN && errno != EINTR) || input.empty()) in.reset();
}

// The wait status that the sandbox's init passed up, as an exit code (128 + signal when killed).
void decode_status(RunResult& result, std::string_view status_bytes, bool timed_out, int timeout) {
    int status = 0;
    if (status_bytes.size() == sizeof status) {
        std::memcpy(&status, status_bytes.data(), sizeof status);
        result.signalled = WIFSIGNALED(status);
        result.status = result.signalled ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    } else if (timed_out) {
        result.signalled = true;
        result.status = 128 + SIGKILL;
        result.report += "sandbox: killed after " + std::to_string(timeout) + " s\n";
    } else {
        result.status = kSetupFailed;
        if (result.report.empty()) result.report = "sandbox: the sandbox ended without a status\n";
    }
}

}  // namespace

RunResult Sandbox::spawn(const std::function<int()>& fn, bool exec_mode, const RunOptions& options,
                         const std::vector<std::string>& argv) {
    ignore_sigpipe();
    Channels ch{detail::make_pipe(), detail::make_pipe(), detail::make_pipe(), detail::make_pipe(),
                detail::make_pipe()};
    std::fflush(nullptr);
    std::cout.flush();
    pid_t bridge = ::fork();
    if (bridge < 0) detail::throw_errno("fork", "");
    if (bridge == 0) run_bridge(dir_, options, exec_mode, fn, argv, ch, log_fd_);
    keep_parent_ends(ch);

    RunResult result;
    std::string status_bytes;
    std::string_view input = options.stdin_text;
    if (input.empty()) ch.in.write.reset();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
    bool timed_out = false;

    // Everything is read as it comes, so neither a full pipe nor a full log socket stalls the child.
    while (ch.out.read || ch.err.read || ch.report.read || ch.status.read) {
        std::array<pollfd, 6> fds{{{ch.out.read.get(), POLLIN, 0},
                                   {ch.err.read.get(), POLLIN, 0},
                                   {ch.report.read.get(), POLLIN, 0},
                                   {ch.status.read.get(), POLLIN, 0},
                                   {log_fd_, POLLIN, 0},
                                   {ch.in.write.get(), POLLOUT, 0}}};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        int wait_ms = timed_out ? 1000 : static_cast<int>(std::max<long>(0, left.count()));
        int ready = ::poll(fds.data(), fds.size(), wait_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0 && !timed_out) {
            timed_out = true;
            ::kill(-bridge, SIGKILL);  // the init among them takes the whole pid namespace along
            continue;
        }
        if (fds[0].revents) read_some(ch.out.read, result.out);
        if (fds[1].revents) read_some(ch.err.read, result.err);
        if (fds[2].revents) read_some(ch.report.read, result.report);
        if (fds[3].revents) read_some(ch.status.read, status_bytes);
        if (fds[4].revents) drain_syslog();
        if (fds[5].revents) feed_stdin(ch.in.write, input);
    }
    ch.in.write.reset();
    int bridge_status = 0;
    while (::waitpid(bridge, &bridge_status, 0) < 0 && errno == EINTR) {
    }
    drain_syslog();
    decode_status(result, status_bytes, timed_out, options.timeout_seconds);
    return result;
}

void Sandbox::enter() {
    if (::geteuid() != 0) throw std::runtime_error("entering the sandbox in this process needs root");
    if (host_root_ >= 0) return;
    if (log_fd_ >= 0) ::close(log_fd_);
    log_fd_ = -1;
    std::error_code ec;
    fs::remove(dir_ / "dev/log", ec);
    const fs::path cwd = fs::current_path();
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWUTS | CLONE_NEWIPC) != 0) detail::throw_errno("unshare", "");
    // Opened in the new namespace, so that leave() comes back to its mounts, not the host's.
    UniqueFd host_root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!host_root) detail::throw_errno("open", "/");
    // A failed step ends the process with its reason on stderr, as in a sandbox child.
    detail::report_fd() = 2;
    enter_root(dir_, false, cwd);
    detail::report_fd() = -1;
    must(::chdir(cwd.c_str()) == 0, "chdir " + cwd.native());
    host_root_ = host_root.release();
}

void Sandbox::leave() noexcept {
    if (host_root_ < 0) return;
    // Back to the host's "/", then the overlay and everything mounted below it go, so that
    // removing the scenario removes only its own files.
    if (::fchdir(host_root_) == 0 && ::chroot(".") == 0) ::umount2((dir_ / "root").c_str(), MNT_DETACH);
    ::close(host_root_);
    host_root_ = -1;
}

}  // namespace storalis::test
