// The scenario directory and the appliance view of its files.
#include "sandbox.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "sandbox_internal.h"

namespace fs = std::filesystem;

namespace storalis::test {
namespace detail {

Pipe make_pipe() {
    int fds[2];
    // O_CLOEXEC on both ends keeps them from leaking into programs started with exec.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw_errno("pipe2", "");
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

void throw_errno(std::string_view what, std::string_view path) {
    // errno is saved first, because building the message may allocate and change it.
    int saved = errno;
    std::string text(what);
    if (!path.empty()) text.append(": ").append(path);
    throw std::system_error(saved, std::generic_category(), text);
}

// Loops over short writes and retries on EINTR. It returns false on an error, or on a write of
// zero bytes, with errno left as the failing write set it.
bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Reads 64 KiB chunks until read returns 0. EINTR is retried; any other read error throws.
std::string read_file(const std::string& host_path) {
    UniqueFd fd(::open(host_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) throw_errno("open", host_path);
    std::string text;
    std::array<char, 65536> chunk;
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw_errno("read", host_path);
        if (n == 0) return text;
        text.append(chunk.data(), static_cast<size_t>(n));
    }
}

void write_file(const std::string& host_path, std::string_view text, mode_t mode) {
    // Replace rather than truncate, so a hard link or a bound file elsewhere keeps its contents.
    ::unlink(host_path.c_str());
    // After the unlink, O_NOFOLLOW makes the open fail rather than write through a link that
    // appears at the path.
    UniqueFd fd(::open(host_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd) throw_errno("create", host_path);
    if (!write_all(fd.get(), text)) throw_errno("write", host_path);
    // fchmod sets the exact mode, because the mode given to open is reduced by the umask.
    if (::fchmod(fd.get(), mode) != 0) throw_errno("chmod", host_path);
}

int& report_fd() {
    // Starts at -1; it is returned by reference so callers can set it.
    static int fd = -1;
    return fd;
}

}  // namespace detail

using detail::throw_errno;

namespace {

bool is_tmpfs(const char* path) {
    struct statfs st {};
    return ::statfs(path, &st) == 0 && st.f_type == 0x01021994 /* TMPFS_MAGIC */ &&
           ::access(path, W_OK) == 0;
}

// tmpfs takes overlay upper layers and keeps the scenario off the root file system that forms
// the lower layer.
fs::path scenario_base() {
    // Order: STORALIS_SANDBOX_DIR, then /dev/shm when it is a writable tmpfs, then TMPDIR, then
    // /tmp. An empty variable counts as unset.
    if (const char* env = std::getenv("STORALIS_SANDBOX_DIR"); env && *env) return env;
    if (is_tmpfs("/dev/shm")) return "/dev/shm";
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) return tmp;
    return "/tmp";
}

// Scenario directories are named after the test process, so a later test program can remove
// those of one that was killed before it could.
const std::string kScenarioPrefix = "storalis-sb.";
// A directory of this name inside a scenario marks it as kept, and remove_abandoned_scenarios then
// leaves it alone.
constexpr const char* kKeepMark = ".kept";

void remove_scenario(const fs::path& dir) {
    std::error_code ec;
    // The overlay leaves its work directory without permissions; an ordinary user could not
    // empty it otherwise.
    fs::permissions(dir / "work/work", fs::perms::owner_all, fs::perm_options::add, ec);
    // Errors are ignored, so removal leaves behind whatever it cannot delete.
    fs::remove_all(dir, ec);
}

bool is_whiteout(const struct stat& st) {
    // The overlay writes a whiteout as a character device numbered 0:0.
    return S_ISCHR(st.st_mode) && st.st_rdev == makedev(0, 0);
}

const char* opaque_attribute() {
    // Only root may set trusted.* attributes, so an ordinary user marks directories in the user
    // namespace.
    return ::geteuid() == 0 ? "trusted.overlay.opaque" : "user.overlay.opaque";
}

bool is_opaque(const fs::path& dir) {
    char value[2] = {};
    // Both names are checked, so a mark made either as root or as an ordinary user counts.
    for (const char* name : {"trusted.overlay.opaque", "user.overlay.opaque"}) {
        if (::lgetxattr(dir.c_str(), name, value, sizeof value) == 1 && value[0] == 'y') return true;
    }
    return false;
}

// Relative paths count from the root, and ".." at the root is dropped. For example, "../x" and
// "/a/../../x" both give ["x"].
std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    for (const auto& part : fs::path(std::string(path)).lexically_normal()) {
        std::string p = part.string();
        if (p.empty() || p == "/" || p == ".") continue;
        if (p == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(std::move(p));
    }
    return parts;
}

std::string join(const std::vector<std::string>& parts, size_t count) {
    std::string path;
    for (size_t i = 0; i < count; ++i) path.append("/").append(parts[i]);
    // Zero parts join to "/".
    return path.empty() ? "/" : path;
}

// Best effort: as an ordinary user the tree can only hold the user's own files.
void keep_owner(const fs::path& path, const struct stat& st) {
    if (::lchown(path.c_str(), st.st_uid, st.st_gid) != 0) return;
}

bool is_private_area(const std::vector<std::string>& parts) {
    // /dev, /proc and /sys live directly in the scenario directory, not in the upper layer, so the
    // host never shows through there.
    return !parts.empty() && (parts[0] == "dev" || parts[0] == "proc" || parts[0] == "sys");
}

// Makes one directory of the tree. In place of a whiteout it is opaque, as the overlay makes it,
// so the host's deleted directory does not show through again.
void make_tree_dir(const fs::path& target, mode_t mode) {
    struct stat st {};
    bool replaces_whiteout = ::lstat(target.c_str(), &st) == 0 && is_whiteout(st);
    if (replaces_whiteout) ::unlink(target.c_str());
    // An existing directory is accepted; the chmod then sets the exact mode despite the umask.
    if (::mkdir(target.c_str(), mode) != 0 && errno != EEXIST) throw_errno("mkdir", target.native());
    ::chmod(target.c_str(), mode);
    if (replaces_whiteout && ::setxattr(target.c_str(), opaque_attribute(), "y", 1, 0) != 0) {
        throw_errno("mark opaque", target.native());
    }
}

}  // namespace

void Sandbox::remove_abandoned_scenarios() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(scenario_base(), ec)) {
        std::string name = entry.path().filename();
        if (name.rfind(kScenarioPrefix, 0) != 0) continue;
        // strtol stops at the dot after the pid, so "storalis-sb.1234.Ab3xYz" gives 1234.
        long pid = std::strtol(name.c_str() + kScenarioPrefix.size(), nullptr, 10);
        // Only ESRCH proves the owner process is gone. EPERM means it exists under another user,
        // so its scenario is left in place.
        if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        if (fs::exists(entry.path() / kKeepMark, ec)) continue;
        remove_scenario(entry.path());
    }
}

// What an appliance path is, seen through the overlay (upper tree first, then the host).
struct Sandbox::View {
    enum Kind { Absent, Present };
    // Absent also covers a path hidden by a whiteout, or one below a non-directory or an opaque
    // directory of the tree.
    Kind kind = Absent;
    struct stat st {};
    fs::path host;  // where the object lies (upper tree, private area or host)
};

Sandbox::Sandbox() {
    // Once the probe has failed, every later construction throws at once. During the probe's own
    // construction no failure is recorded yet.
    if (const char* problem = setup_problem()) {
        throw std::runtime_error(std::string("sandbox unavailable: ") + problem);
    }
    // The pid in the name is what remove_abandoned_scenarios parses. The XXXXXX suffix keeps
    // several sandboxes of one process apart.
    std::string templ = (scenario_base() / (kScenarioPrefix + std::to_string(::getpid()) + ".XXXXXX")).string();
    if (::mkdtemp(templ.data()) == nullptr) throw_errno("mkdtemp", templ);
    dir_ = templ;
    try {
        for (const char* sub : {"upper", "work", "root", "dev", "dev/shm", "dev/.storalis",
                                "dev/.storalis/sim", "dev/.storalis/tools", "proc", "sys"}) {
            fs::create_directories(dir_ / sub);
        }
        // Set explicitly, because create_directories is subject to the umask.
        fs::permissions(dir_ / "dev/shm", fs::perms(01777));
        make_empty_tmp();
        for (auto name : detail::kHostDevices) detail::write_file(dir_ / "dev" / name, "", 0666);
        detail::write_file(dir_ / "dev/console", "", 0600);
        fs::create_symlink("/proc/self/fd", dir_ / "dev/fd");
        fs::create_symlink("/proc/self/fd/0", dir_ / "dev/stdin");
        fs::create_symlink("/proc/self/fd/1", dir_ / "dev/stdout");
        fs::create_symlink("/proc/self/fd/2", dir_ / "dev/stderr");
        open_log_socket();
    } catch (...) {
        // The catch removes the half-built directory, since the destructor does not run for a
        // constructor that throws.
        cleanup();
        throw;
    }
}

Sandbox::~Sandbox() { cleanup(); }

void Sandbox::cleanup() noexcept {
    // Callable twice (once from a failed constructor's catch and again from the destructor):
    // log_fd_ is reset to -1, so the descriptor is never closed twice.
    leave();
    if (log_fd_ >= 0) ::close(log_fd_);
    log_fd_ = -1;
    if (dir_.empty()) return;
    // A kept scenario gets the mark, so later runs' remove_abandoned_scenarios also leave it in
    // place.
    if (const char* keep = std::getenv("STORALIS_KEEP_SANDBOX"); keep && *keep) {
        std::error_code ec;
        fs::create_directory(dir_ / kKeepMark, ec);
        std::fprintf(stderr, "sandbox kept: %s\n", dir_.c_str());
        return;
    }
    remove_scenario(dir_);
}

// The host's /tmp is shared with every other process; the appliance's starts empty (an opaque
// directory hides the lower one), so leftovers there cannot change a scenario.
void Sandbox::make_empty_tmp() {
    fs::path tmp = dir_ / "upper/tmp";
    // mkdir fails if upper/tmp already exists, so this runs once per fresh scenario.
    if (::mkdir(tmp.c_str(), 01777) != 0) throw_errno("mkdir", tmp.native());
    ::chmod(tmp.c_str(), 01777);
    if (::setxattr(tmp.c_str(), opaque_attribute(), "y", 1, 0) != 0) throw_errno("mark opaque", tmp.native());
}

void Sandbox::open_log_socket() {
    fs::path path = dir_ / "dev/log";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path is a fixed-size array. A deep base directory fails here with ENAMETOOLONG instead
    // of being truncated into a different path.
    if (path.native().size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        throw_errno("bind", path.native());
    }
    std::memcpy(addr.sun_path, path.c_str(), path.native().size() + 1);
    detail::UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) throw_errno("socket", path.native());
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        throw_errno("bind", path.native());
    }
    ::chmod(path.c_str(), 0666);
    int size = 4 << 20;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    log_fd_ = fd.release();
}

// No links are resolved. "/etc/passwd" maps to dir_/upper/etc/passwd, and "/dev/log" maps to
// dir_/dev/log.
fs::path Sandbox::host_path(std::string_view appliance_path) const {
    auto parts = components(appliance_path);
    fs::path path = is_private_area(parts) ? dir_ : dir_ / "upper";
    for (const auto& part : parts) path /= part;
    return path;
}

// Looks one appliance path up without following its last component.
Sandbox::View Sandbox::view_of(const std::vector<std::string>& parts) const {
    View view;
    if (is_private_area(parts)) {
        view.host = host_path(join(parts, parts.size()));
        if (::lstat(view.host.c_str(), &view.st) == 0) view.kind = View::Present;
        return view;
    }
    fs::path upper = dir_ / "upper";
    bool host_visible = true;
    // Every component is looked up in the upper tree. A whiteout at any level hides the path. A
    // non-directory or an opaque directory hides the host below it.
    for (size_t i = 0; i < parts.size(); ++i) {
        upper /= parts[i];
        struct stat st {};
        if (::lstat(upper.c_str(), &st) != 0) continue;
        if (is_whiteout(st)) return view;
        if (i + 1 == parts.size()) {
            view.kind = View::Present;
            view.st = st;
            view.host = upper;
            return view;
        }
        if (!S_ISDIR(st.st_mode) || is_opaque(upper)) host_visible = false;
    }
    if (!host_visible) return view;
    // Reached only when the tree has no entry for the last component, so the host's own path
    // decides.
    view.host = join(parts, parts.size());
    if (::lstat(view.host.c_str(), &view.st) == 0) view.kind = View::Present;
    return view;
}

// Resolves symbolic links in an appliance path as the appliance would (the last component
// only when follow_last is set).
std::vector<std::string> Sandbox::resolve(std::string_view path, bool follow_last) const {
    // Components are consumed one at a time. A link's target replaces it: an absolute target
    // starts again from the root, and a relative one is joined to the directory so far. For
    // example, /a linked to "x" turns "/a/b" into pending [x, b]. After 40 links the call fails
    // with ELOOP.
    std::vector<std::string> pending = components(path);
    std::vector<std::string> done;
    int hops = 0;
    while (!pending.empty()) {
        std::string next = pending.front();
        pending.erase(pending.begin());
        done.push_back(next);
        if (pending.empty() && !follow_last) break;
        View view = view_of(done);
        if (view.kind != View::Present || !S_ISLNK(view.st.st_mode)) continue;
        if (++hops > 40) {
            errno = ELOOP;
            throw_errno("resolve", path);
        }
        std::string target = fs::read_symlink(view.host).string();
        done.pop_back();
        std::vector<std::string> spliced = components(target);
        if (target.empty() || target[0] != '/') {
            spliced = components(join(done, done.size()) + "/" + target);
        }
        spliced.insert(spliced.end(), pending.begin(), pending.end());
        pending = std::move(spliced);
        done.clear();
    }
    return done;
}

// Makes the directories above parts exist in the tree, taking each one's mode and owner from
// the host's directory when there is one, so the merged directory looks as before.
void Sandbox::make_parents(const std::vector<std::string>& parts) {
    // Starts at 1 and stops before the last component, so only the parents are made. An entry
    // already in the tree, other than a whiteout, is left as is.
    for (size_t i = 1; i < parts.size(); ++i) {
        std::vector<std::string> prefix(parts.begin(), parts.begin() + static_cast<long>(i));
        fs::path target = host_path(join(prefix, prefix.size()));
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0 && !is_whiteout(st)) continue;
        View view = view_of(prefix);
        bool host_dir = view.kind == View::Present && S_ISDIR(view.st.st_mode);
        // Without a host directory the new parent gets mode 0755.
        make_tree_dir(target, host_dir ? (view.st.st_mode & 07777) : 0755);
        if (host_dir) keep_owner(target, view.st);
    }
}

void Sandbox::write(std::string_view path, std::string_view text, mode_t mode) {
    // The last component is followed, so writing to a link changes the link's target. install
    // replaces the link itself.
    auto parts = resolve(path, true);
    make_parents(parts);
    detail::write_file(host_path(join(parts, parts.size())), text, mode);
}

void Sandbox::install(std::string_view path, std::string_view text, mode_t mode) {
    // write_file replaces a link of the upper layer; a file there hides the host's link.
    auto parts = resolve(path, false);
    make_parents(parts);
    detail::write_file(host_path(join(parts, parts.size())), text, mode);
}

std::optional<std::string> Sandbox::read_if(std::string_view path) const {
    View view = view_of(resolve(path, true));
    // Absent paths, directories and unreadable files all give nullopt.
    if (view.kind != View::Present || S_ISDIR(view.st.st_mode)) return std::nullopt;
    try {
        return detail::read_file(view.host);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

std::string Sandbox::read(std::string_view path) const {
    auto text = read_if(path);
    if (!text) {
        // Records a nonfatal failure and returns an empty string, so the test goes on and reports
        // its other checks too.
        ADD_FAILURE() << "no file " << path << " in the sandbox " << dir_;
        return {};
    }
    return *text;
}

bool Sandbox::exists(std::string_view path) const {
    // The last link is not followed, so a dangling link counts as existing.
    return view_of(resolve(path, false)).kind == View::Present;
}

mode_t Sandbox::mode(std::string_view path) const {
    View view = view_of(resolve(path, true));
    // An absent path reports mode 0.
    return view.kind == View::Present ? (view.st.st_mode & 07777) : 0;
}

void Sandbox::mkdir(std::string_view path, mode_t mode) {
    auto parts = resolve(path, true);
    make_parents(parts);
    make_tree_dir(host_path(join(parts, parts.size())), mode);
}

void Sandbox::symlink(std::string_view target, std::string_view path) {
    auto parts = resolve(path, false);
    make_parents(parts);
    // Whatever the tree holds at the path is replaced. The target is stored as given, not
    // resolved.
    fs::path link = host_path(join(parts, parts.size()));
    ::unlink(link.c_str());
    if (::symlink(std::string(target).c_str(), link.c_str()) != 0) throw_errno("symlink", link.native());
}

// Brings a file or directory that only the host has into the tree (as the overlay's copy-up).
void Sandbox::copy_up(const std::vector<std::string>& parts) {
    std::string path = join(parts, parts.size());
    fs::path target = host_path(path);
    struct stat st {};
    // Already in the tree means nothing to copy. A host directory is copied up empty, and its host
    // contents stay visible because the new directory is not opaque.
    if (::lstat(target.c_str(), &st) == 0 && !is_whiteout(st)) return;
    View view = view_of(parts);
    if (view.kind != View::Present) {
        errno = ENOENT;
        throw_errno("no such file in the sandbox", path);
    }
    make_parents(parts);
    ::unlink(target.c_str());
    if (S_ISDIR(view.st.st_mode)) {
        if (::mkdir(target.c_str(), view.st.st_mode & 07777) != 0) throw_errno("mkdir", target.native());
    } else {
        detail::write_file(target, detail::read_file(view.host), view.st.st_mode & 07777);
    }
    keep_owner(target, view.st);
}

void Sandbox::chmod(std::string_view path, mode_t mode) {
    auto parts = resolve(path, true);
    // Copying up first means the chmod changes the tree's copy, never the host's file.
    copy_up(parts);
    fs::path target = host_path(join(parts, parts.size()));
    if (::chmod(target.c_str(), mode) != 0) throw_errno("chmod", target.native());
}

void Sandbox::remove(std::string_view path) {
    auto parts = resolve(path, false);
    if (parts.empty()) throw std::invalid_argument("cannot remove /");
    fs::path target = host_path(join(parts, parts.size()));
    std::error_code ec;
    fs::remove_all(target, ec);
    // When nothing is visible after deleting the tree's copy, removal is complete. Otherwise a
    // whiteout must hide the host's object.
    if (is_private_area(parts) || view_of(parts).kind != View::Present) return;
    make_parents(parts);
    if (::mknod(target.c_str(), S_IFCHR | 0, makedev(0, 0)) == 0) return;
    // Without the right to make a whiteout, let the overlay make it.
    std::string doomed = join(parts, parts.size());
    // The lambda returns 1 on any removal error, so a failure surfaces as a thrown error carrying
    // the run's report.
    RunResult r = call([doomed] {
        std::error_code inner;
        fs::remove_all(doomed, inner);
        return inner ? 1 : 0;
    });
    if (!r.ok()) throw std::runtime_error("cannot remove " + doomed + ": " + r.report);
}

std::ostream& operator<<(std::ostream& os, const RunResult& r) {
    // Report, stdout and stderr are printed only when non-empty, so gtest messages stay short.
    os << "status " << r.status << (r.signalled ? " (signal)" : "");
    if (!r.report.empty()) os << "\nreport:\n" << r.report;
    if (!r.out.empty()) os << "\nstdout:\n" << r.out;
    if (!r.err.empty()) os << "\nstderr:\n" << r.err;
    return os;
}

// ---- availability: checked once per test program, before any test ------------------------

namespace {

std::string& probe_failure() {
    // A function-local static is built on first use, so it is ready even when this runs during
    // another translation unit's static initialisation.
    static std::string failure;
    return failure;
}

class SandboxProbe : public ::testing::Environment {
public:
    void SetUp() override {
        // Runs once before any test: it clears abandoned scenarios, then builds one sandbox and
        // runs a trivial child. The recorded failure makes every later Sandbox construction throw
        // at once.
        Sandbox::remove_abandoned_scenarios();
        std::string problem;
        try {
            Sandbox sb;
            RunResult r = sb.call([] { return 0; });
            if (!r.ok()) problem = r.report.empty() ? "the sandbox child failed" : r.report;
        } catch (const std::exception& e) {
            problem = e.what();
        }
        if (problem.empty()) return;
        probe_failure() = problem;
        GTEST_FAIL() << "The test sandbox cannot be set up here, so no test runs (nothing was "
                        "touched). It needs root: mount and network namespaces and an overlay of "
                        "\"/\" whose upper layer lies on a tmpfs (/dev/shm, or "
                        "STORALIS_SANDBOX_DIR). An ordinary user's namespace cannot overlay a "
                        "\"/\" that has other mounts below it, nor change the host's root-owned "
                        "files through it. Cause: "
                     << problem;
    }
};

// Registered during static initialisation; gtest takes ownership of the environment.
[[maybe_unused]] auto* const probe_registration =
    ::testing::AddGlobalTestEnvironment(new SandboxProbe);

}  // namespace

const char* Sandbox::setup_problem() {
    // nullptr until the probe has recorded a failure.
    return probe_failure().empty() ? nullptr : probe_failure().c_str();
}

}  // namespace storalis::test
