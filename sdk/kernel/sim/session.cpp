// One simulated kernel call: under an exclusive lock the state file is read,
// the call is checked against the injected faults and done, the state is
// written back and the call is journaled. The port function's guard keeps
// the exceptions of all this (memory running out) from its caller.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include <sdk/error.h>
#include <sdk/kernel.h>

#include "backend.h"
#include "sim.h"

namespace ksim {
namespace {

// The state file's lock, held while the descriptor is open.
slib::Fd lock_exclusively(const std::string &path)
{
    slib::Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    while (fd.valid() && ::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            fd.reset();
    }
    return fd;
}

// A refused state file is reported once per file and reason in a process.
void refuse(const std::string &path, const std::string &reason)
{
    static std::set<std::string> reported;
    if (reported.insert(path + '\n' + reason).second) {
        std::fprintf(stderr, "kernel simulator: refusing state file %s: %s\n", path.c_str(), reason.c_str());
        SLIBLog(LOG_ERR, "kernel simulator: refusing state file %s: %s", path.c_str(), reason.c_str());
    }
}

std::optional<State> load(const std::string &path)
{
    std::string text;
    if (!read_file(path, &text)) {
        refuse(path, std::strerror(errno));
        return std::nullopt;
    }
    std::string error;
    auto state = parse_state(text, &error);
    if (!state)
        refuse(path, error);
    return state;
}

bool same_file(const struct stat &st, const std::string &path)
{
    struct stat other {};
    return ::stat(path.c_str(), &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino;
}

template <typename Devices>
void resolve_fd(const Session &session, const Devices &devices, Target &target)
{
    struct stat st {};
    if (::fstat(target.fd, &st) != 0)
        return;
    for (size_t i = 0; i < devices.size(); ++i) {
        if (same_file(st, session.device_path(devices[i].device))) {
            target.index = static_cast<int>(i);
            target.name = devices[i].device;
            return;
        }
    }
}

void resolve_target(const Session &session, Target &target)
{
    switch (target.kind) {
    case TargetKind::none:
        target.name = "-";
        break;
    case TargetKind::mtd_fd:
        target.name = "?";
        resolve_fd(session, session.state.mtd, target);
        break;
    case TargetKind::md_fd:
        target.name = "?";
        resolve_fd(session, session.state.md, target);
        break;
    case TargetKind::iface:
        target.name = target.ifname;
        for (size_t i = 0; i < session.state.net.size(); ++i)
            if (session.state.net[i].name == target.name)
                target.index = static_cast<int>(i);
        break;
    }
}

uint64_t count_call(State &state, const std::string &op, const std::string &target)
{
    for (auto &counter : state.counters)
        if (counter.op == op && counter.target == target)
            return ++counter.calls;
    state.counters.push_back({op, target, 1});
    return 1;
}

bool watches(const Fault &fault, std::string_view op, const std::string &target)
{
    return (fault.op == op || fault.op == "*") && (fault.target == target || fault.target == "*");
}

// Counts the call once for every (op, target) that faults watch it under; the
// fail fault that fires, if any (corrupt and kill faults are noted in the session).
const Fault *check_faults(Session &session, std::string_view op, const std::string &target)
{
    std::set<std::string> counted;
    std::vector<std::pair<const Fault *, uint64_t>> watching;
    for (const auto &fault : session.state.faults) {
        if (!watches(fault, op, target))
            continue;
        uint64_t calls = 0;
        if (counted.insert(fault.op + '\n' + fault.target).second) {
            calls = count_call(session.state, fault.op, fault.target);
            session.dirty = true;
        } else {
            for (const auto &counter : session.state.counters)
                if (counter.op == fault.op && counter.target == fault.target)
                    calls = counter.calls;
        }
        watching.emplace_back(&fault, calls);
    }
    const Fault *failing = nullptr;
    for (auto [fault, calls] : watching) {
        bool fires = fault->onwards ? calls >= fault->nth : calls == fault->nth;
        if (!fires)
            continue;
        if (fault->kill)
            session.kill = true;
        else if (!fault->corrupt && !failing)
            failing = fault;
        else if (fault->corrupt && !session.corrupt)
            session.corrupt = fault;
    }
    return failing;
}

// The descriptor or interface names nothing the state declares.
int unknown_target_errno(const Target &target)
{
    if (target.index >= 0 || target.kind == TargetKind::none || target.unknown_ok)
        return 0;
    return target.kind == TargetKind::mtd_fd ? ENOTTY : ENODEV;
}

void journal(const Session &session, std::string_view op, const Target &target, const std::string &args, long result,
             int err, bool faulted)
{
    const char *env = std::getenv(KERNEL_SIM_JOURNAL_ENV);
    std::string path = env && *env ? std::string(env) : session.state.journal.empty()
                                                            ? std::string()
                                                            : resolve(dir_of(session.state_path), session.state.journal);
    if (path.empty())
        return;
    std::string line = std::string(op) + " " + target.name;
    if (!args.empty())
        line += " " + args;
    if (!session.extra.empty())
        line += " " + session.extra;
    line += " -> " + std::to_string(result);
    if (result < 0)
        line += " errno=" + std::to_string(err);
    if (faulted)
        line += " fault";
    if (session.corrupted)
        line += " corrupted";
    if (session.kill)
        line += " killed";
    // One call, one line, whatever the names it carries.
    for (char &c : line)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    line += "\n";
    const slib::Fd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (!fd.valid())
        return;
    ssize_t ignored = ::write(fd.get(), line.data(), line.size());
    (void)ignored;
}

// A pending boot happens before the call, as the power cycle came before it.
bool ready_devices(Session &session)
{
    if (!session.state.boot)
        return ensure_devices(session);
    session.state.boot = false;
    session.dirty = true;
    return ensure_devices(session) && boot_flash(session);
}

long run_locked(const std::string &state_path, std::string_view op, Target target, const std::string &args,
                const Handler &handler, bool *kill)
{
    const slib::Fd lock = lock_exclusively(state_path + ".lock");
    if (!lock.valid()) {
        refuse(state_path, std::string("cannot lock: ") + std::strerror(errno));
        errno = EIO;
        return -1;
    }
    Session session;
    session.state_path = state_path;
    auto state = load(state_path);
    if (!state) {
        errno = EIO;
        return -1;
    }
    session.state = std::move(*state);
    resolve_target(session, target);
    long result = -1;
    int err = 0;
    const Fault *failing = nullptr;
    if (!ready_devices(session)) {
        err = errno;
    } else if ((failing = check_faults(session, op, target.name))) {
        err = failing->err;
    } else if ((err = unknown_target_errno(target)) == 0) {
        errno = 0;
        result = handler(session, target);
        err = result < 0 ? (errno ? errno : EIO) : 0;
    }
    if (session.dirty && !write_durably(state_path, format_state(session.state)) && result >= 0) {
        result = -1;
        err = EIO;
    }
    journal(session, op, target, args, result, err, failing != nullptr);
    *kill = session.kill;
    errno = err;
    return result;
}

}  // namespace

long run(std::string_view op, Target target, std::string args, const Handler &handler)
{
    bool kill = false;
    const long result = run_locked(kport::chosen_state_file(), op, std::move(target), args, handler, &kill);
    // After the state is stored and the lock released, as a power cut right after the call.
    if (kill)
        ::kill(::getpid(), SIGKILL);
    return result;
}

}  // namespace ksim
