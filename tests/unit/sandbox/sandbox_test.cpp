// The sandbox keeps the host untouched while the scenario's tree shows every change.
#include "sandbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <sstream>

namespace fs = std::filesystem;
using storalis::test::RunOptions;
using storalis::test::Sandbox;

namespace {

// Reads the whole host file as bytes. It returns nullopt when the file can't be opened, so a
// missing file compares equal before and after a test.
std::optional<std::string> host_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the script with /bin/sh -c inside the sandbox.
storalis::test::RunResult sh(Sandbox& sb, const std::string& script, const RunOptions& options = {}) {
    return sb.run({"/bin/sh", "-c", script}, options);
}

}  // namespace

// The host state is taken before the sandbox exists. Afterwards the host is unchanged, while the
// sandbox shows every change, including the deletion of a host file.
TEST(Sandbox, ChangesLandInTheTreeAndNotOnTheHost) {
    const auto passwd = host_file("/etc/passwd");
    const auto hostname = host_file("/etc/hostname");
    const bool lock_existed = fs::exists("/tmp/lock/x");
    Sandbox sb;

    auto r = sh(sb, "echo 'root:x:0:0:root:/root:/bin/sh' > /etc/passwd && rm /etc/hostname && "
                    "mkdir -p /tmp/lock && touch /tmp/lock/x && test ! -e /etc/hostname");
    ASSERT_TRUE(r.ok()) << r;

    EXPECT_EQ(host_file("/etc/passwd"), passwd);
    EXPECT_EQ(host_file("/etc/hostname"), hostname);
    EXPECT_EQ(fs::exists("/tmp/lock/x"), lock_existed);
    EXPECT_EQ(sb.read("/etc/passwd"), "root:x:0:0:root:/root:/bin/sh\n");
    EXPECT_FALSE(sb.exists("/etc/hostname"));
    EXPECT_TRUE(sb.exists("/tmp/lock/x"));
}

// The scenario directory lives as long as its Sandbox and is removed by the destructor. A second
// sandbox made while the first is alive does not see the first one's writes.
TEST(Sandbox, EachSandboxStartsFromTheHostAndIsRemoved) {
    fs::path dir;
    {
        Sandbox first;
        first.write("/etc/storalis-marker", "one");
        dir = first.dir();
        Sandbox second;
        EXPECT_FALSE(second.exists("/etc/storalis-marker"));
        EXPECT_TRUE(fs::exists(dir));
    }
    EXPECT_FALSE(fs::exists(dir));
}

// A host /tmp file made before the sandbox must not show inside. /tmp there is empty with mode
// 1777, and the host file is unlinked only after the run.
TEST(Sandbox, TmpStartsEmpty) {
    char name[] = "/tmp/storalis-host-file.XXXXXX";
    int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    Sandbox sb;
    EXPECT_FALSE(sb.exists(name));
    auto r = sh(sb, std::string("test ! -e ") + name + " && test -z \"$(ls -A /tmp)\" && stat -c %a /tmp");
    ::unlink(name);
    EXPECT_TRUE(r.ok()) << r;
    EXPECT_EQ(r.out, "1777\n");
}

// The child is reaped, so its pid names a process known to have ended. Scenario directories are
// named storalis-sb.<pid>.<name>. Removal must get through a subdirectory with no permissions, and
// must leave alone any directory holding a .kept entry and the live test's own scenario.
TEST(Sandbox, ScenariosOfEndedTestProgramsAreRemoved) {
    pid_t ended = ::fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    Sandbox sb;  // finds the scenario base
    const fs::path base = sb.dir().parent_path();
    const fs::path abandoned = base / ("storalis-sb." + std::to_string(ended) + ".test01");
    const fs::path kept = base / ("storalis-sb." + std::to_string(ended) + ".test02");
    fs::create_directories(abandoned / "work/work");
    fs::permissions(abandoned / "work/work", fs::perms::none);
    fs::create_directories(kept / ".kept");

    Sandbox::remove_abandoned_scenarios();
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(sb.dir())) << "a live test program's scenario stays";
    fs::remove_all(kept);
}

// write and mkdir take a mode, and symlink takes the target first and the link second. The modes
// are checked both from inside with stat and through sb.mode.
TEST(Sandbox, FilesWrittenByTheTestAreSeenInside) {
    Sandbox sb;
    sb.write("/etc/kivoinfo.conf", "unique=\"kivotech\"\n", 0600);
    sb.mkdir("/volume1/upd@te", 0700);
    sb.symlink("/etc/kivoinfo.conf", "/etc/link.conf");
    auto r = sh(sb, "cat /etc/link.conf; stat -c '%a %F' /etc/kivoinfo.conf /volume1/upd@te");
    ASSERT_TRUE(r.ok()) << r;
    EXPECT_EQ(r.out, "unique=\"kivotech\"\n600 regular file\n700 directory\n");
    EXPECT_EQ(sb.read("/etc/link.conf"), "unique=\"kivotech\"\n");
    EXPECT_EQ(sb.mode("/volume1/upd@te"), 0700u);
}

// read_if returns the host's content until the tree changes the file. remove hides it inside
// without touching the host, and a later write brings the path back with new content.
TEST(Sandbox, ReadingFallsBackToTheHostUntilTheTreeChangesIt) {
    Sandbox sb;
    const auto os_release = host_file("/etc/os-release");
    ASSERT_TRUE(os_release);
    EXPECT_EQ(sb.read_if("/etc/os-release"), os_release);

    sb.remove("/etc/os-release");
    EXPECT_FALSE(sb.exists("/etc/os-release"));
    EXPECT_FALSE(sb.read_if("/etc/os-release"));
    EXPECT_EQ(host_file("/etc/os-release"), os_release);
    auto r = sh(sb, "test ! -e /etc/os-release");
    EXPECT_TRUE(r.ok()) << r;

    sb.write("/etc/os-release", "back\n");
    EXPECT_EQ(sb.read("/etc/os-release"), "back\n");
}

// Removing a host directory and then making it again, by mkdir or as the parent a write creates,
// gives an empty directory; the host's entries don't show through. The loop covers both ways.
TEST(Sandbox, ADeletedHostDirectoryMadeAgainStartsEmpty) {
    ASSERT_TRUE(fs::is_directory("/etc/apt"));
    for (bool by_mkdir : {false, true}) {
        Sandbox sb;
        sb.remove("/etc/apt");
        if (by_mkdir) sb.mkdir("/etc/apt");
        sb.write("/etc/apt/new.conf", "x");
        auto r = sh(sb, "ls -A /etc/apt");
        EXPECT_EQ(r.out, "new.conf\n") << r;
        EXPECT_FALSE(sb.exists("/etc/apt/sources.list.d"));
    }
}

// chmod on a file only the host has first copies it into the tree. The mode changes there, the
// content stays the same, and the host file's mode is untouched.
TEST(Sandbox, ChmodCopiesAHostFileUpFirst) {
    Sandbox sb;
    const auto group = host_file("/etc/group");
    sb.chmod("/etc/group", 0600);
    EXPECT_EQ(sb.mode("/etc/group"), 0600u);
    EXPECT_EQ(sb.read_if("/etc/group"), group);
    struct stat st {};
    ASSERT_EQ(::stat("/etc/group", &st), 0);
    EXPECT_NE(st.st_mode & 07777, 0600u);
}

// The write goes through the /sbin link to where it points, so the program runs. /lib and /bin
// still work afterwards, which shows the link was not replaced.
TEST(Sandbox, PathsThroughHostSymlinksKeepTheLinks) {
    // On a merged-/usr system /sbin is a link; writing below it must not replace it by a directory.
    Sandbox sb;
    sb.write("/sbin/storalis-probe", "#!/bin/sh\necho probed\n", 0755);
    auto r = sb.run({"/sbin/storalis-probe"});
    ASSERT_TRUE(r.ok()) << r;
    EXPECT_EQ(r.out, "probed\n");
    r = sh(sb, "ls /lib >/dev/null && /bin/true");
    EXPECT_TRUE(r.ok()) << r;
}

// A parent the write creates takes the mode of the host directory at that path, 01777 for /tmp.
TEST(Sandbox, NewDirectoriesKeepTheModeOfTheHostDirectory) {
    Sandbox sb;
    sb.write("/tmp/update.message", "");
    EXPECT_EQ(sb.mode("/tmp"), 01777u);
}

// /dev, /proc and /sys map to their own directories in the scenario, and every other path goes
// under upper. Only whole path components count, so /devices goes to upper. "." and ".." are
// resolved by name, ".." above the root stays at the root, and a relative path is taken from the
// root.
TEST(Sandbox, AppliancePathsMapIntoTheScenario) {
    Sandbox sb;
    const fs::path d = sb.dir();
    struct Case {
        const char* appliance;
        fs::path host;
    } cases[] = {
        {"/etc/passwd", d / "upper/etc/passwd"},
        {"/dev/mtd7", d / "dev/mtd7"},
        {"/proc/sys/kernel/kivo_hw_version", d / "proc/sys/kernel/kivo_hw_version"},
        {"/sys/block/md0/md/level", d / "sys/block/md0/md/level"},
        {"/devices/x", d / "upper/devices/x"},
        {"/etc/../../dev/./log", d / "dev/log"},
        {"relative/path", d / "upper/relative/path"},
    };
    for (const auto& c : cases) EXPECT_EQ(sb.host_path(c.appliance), c.host) << c.appliance;
}

// A relative link is resolved from the directory that holds it, and a write through a link lands
// in its target. For a loop of links, exists is true, but read and write throw system_error.
TEST(Sandbox, RelativeLinksAndLoops) {
    Sandbox sb;
    sb.write("/volume1/real/file", "data");
    sb.symlink("real", "/volume1/link");
    sb.symlink("../volume1/link/file", "/etc/indirect");
    EXPECT_EQ(sb.read("/etc/indirect"), "data");
    EXPECT_EQ(sb.read("/volume1/link/../link/file"), "data");
    sb.write("/volume1/link/new", "through the link");
    EXPECT_EQ(sb.read("/volume1/real/new"), "through the link");

    sb.symlink("/volume1/loop-b", "/volume1/loop-a");
    sb.symlink("/volume1/loop-a", "/volume1/loop-b");
    EXPECT_TRUE(sb.exists("/volume1/loop-a"));
    EXPECT_THROW(sb.read("/volume1/loop-a"), std::system_error);
    EXPECT_THROW(sb.write("/volume1/loop-a", "x"), std::system_error);
}

// Removing a file that only the tree has leaves nothing behind in upper, and the same holds under
// /dev. Removing the root throws invalid_argument.
TEST(Sandbox, RemovingAFileOnlyTheTreeHasLeavesNoTrace) {
    Sandbox sb;
    sb.write("/etc/storalis-only-here", "x");
    sb.remove("/etc/storalis-only-here");
    EXPECT_FALSE(sb.exists("/etc/storalis-only-here"));
    std::error_code ec;
    EXPECT_FALSE(fs::exists(sb.host_path("/etc/storalis-only-here"), ec));
    sb.write("/dev/mtd1", "x");
    sb.remove("/dev/mtd1");
    EXPECT_FALSE(sb.exists("/dev/mtd1"));
    EXPECT_THROW(sb.remove("/"), std::invalid_argument);
}

// Worked count: 200000 x's plus "\nend" make 200004 bytes for wc. STORALIS_SIM_STATE stays unset
// when the scenario has no state file, and a plain exit 3 is not reported as signalled.
TEST(Sandbox, RunPassesStdinCwdAndEnvironment) {
    Sandbox sb;
    sb.mkdir("/volume1/upd@te");
    RunOptions options;
    options.cwd = "/volume1/upd@te";
    options.stdin_text = std::string(200000, 'x') + "\nend";
    options.env = {{"EXTRA", "a b"}};
    auto r = sh(sb, "pwd; wc -c; echo \"$PATH|$EXTRA|${STORALIS_SIM_STATE-unset}\"; echo oops >&2; exit 3",
                options);
    EXPECT_EQ(r.status, 3);
    EXPECT_FALSE(r.signalled);
    EXPECT_EQ(r.out, "/volume1/upd@te\n200004\n/usr/sbin:/usr/bin:/sbin:/bin|a b|unset\n");
    EXPECT_EQ(r.err, "oops\n");
}

// Once the state file exists at kSimStatePath, the run names it in STORALIS_SIM_STATE.
TEST(Sandbox, SimulatorStateIsNamedWhenTheScenarioHasOne) {
    Sandbox sb;
    sb.write(storalis::test::kSimStatePath, "state\n");
    auto r = sh(sb, "cat \"$STORALIS_SIM_STATE\"");
    ASSERT_TRUE(r.ok()) << r;
    EXPECT_EQ(r.out, "state\n");
}

// Death by a signal is reported as 128 plus the signal number; SIGSEGV is 11, so 139.
TEST(Sandbox, KilledProgramsReportTheSignal) {
    Sandbox sb;
    auto r = sh(sb, "kill -SEGV $$");
    EXPECT_TRUE(r.signalled);
    EXPECT_EQ(r.status, 128 + 11);
}

// The run ends when the shell exits, long before the 60-second timeout, even though a background
// sleep is still alive.
TEST(Sandbox, LeftoverChildrenDoNotHoldTheRunOpen) {
    Sandbox sb;
    RunOptions options;
    options.timeout_seconds = 60;
    auto r = sh(sb, "sleep 600 & echo started", options);
    EXPECT_TRUE(r.ok()) << r;
    EXPECT_EQ(r.out, "started\n");
}

// On timeout everything is killed with signal 9, reported as 128 + 9 = 137.
TEST(Sandbox, TimeoutKillsTheWholeSandbox) {
    Sandbox sb;
    RunOptions options;
    options.timeout_seconds = 1;
    auto r = sh(sb, "sleep 600", options);
    EXPECT_TRUE(r.signalled);
    EXPECT_EQ(r.status, 128 + 9);
}

// The copy sits under the host's /tmp, which is empty inside, yet the run still finds it. The
// directory is removed only after the run.
TEST(Sandbox, RunsAHostProgramTheApplianceTreeDoesNotShow) {
    // A build tree under the host's /tmp is hidden inside; the program is still found.
    char dir[] = "/tmp/storalis-host-exe.XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const fs::path program = fs::path(dir) / "echo";
    fs::copy_file("/bin/echo", program);
    Sandbox sb;
    auto r = sb.run({program.string(), "from", "the host"});
    fs::remove_all(dir);
    EXPECT_TRUE(r.ok()) << r;
    EXPECT_EQ(r.out, "from the host\n");
}

// A program that can't be started gives status 127, and report names the exec that failed.
TEST(Sandbox, MissingProgramIsReported) {
    Sandbox sb;
    auto r = sb.run({"/usr/bin/storalis-no-such-program"});
    EXPECT_EQ(r.status, 127);
    EXPECT_NE(r.report.find("exec /usr/bin/storalis-no-such-program"), std::string::npos) << r;
}

// Inside, /dev/console is a file that can be read back, /dev/null discards, and /dev/zero gives
// zero bytes. mtd3 keeps its 4096 bytes when dd overwrites the first three without truncating, and
// /dev/log is a socket.
TEST(Sandbox, PrivateDevices) {
    Sandbox sb;
    sb.write("/dev/mtd3", std::string(4096, '\xff'));
    auto r = sh(sb, "echo hello > /dev/console; echo gone > /dev/null; head -c 4 /dev/zero | od -An -tx1;"
                    "wc -c < /dev/mtd3; printf abc | dd of=/dev/mtd3 conv=notrunc 2>/dev/null;"
                    "head -c 16 /dev/urandom | wc -c; test -S /dev/log");
    ASSERT_TRUE(r.ok()) << r;
    EXPECT_EQ(r.out, " 00 00 00 00\n4096\n16\n");
    EXPECT_EQ(sb.read("/dev/console"), "hello\n");
    EXPECT_EQ(sb.read("/dev/mtd3").substr(0, 4), "abc\xff");
}

// The written fake entries appear alongside real kernel entries such as ostype, /proc/self and
// /proc/net/dev. The fake /sys file can be written and read back.
TEST(Sandbox, FakeProcAndSysEntriesSitAmongTheRealOnes) {
    Sandbox sb;
    sb.write("/proc/sys/kernel/kivo_hw_version", "KT-4081-j\n");
    sb.write("/proc/mdstat", "Personalities : [raid1]\n");
    sb.write("/proc/net/bonding/bond0", "Bonding Mode: load balancing\n");
    sb.write("/sys/block/md0/md/stripe_cache_size", "256\n");
    auto r = sh(sb, "cat /proc/sys/kernel/kivo_hw_version /proc/mdstat /proc/net/bonding/bond0;"
                    "test -r /proc/sys/kernel/ostype && test -r /proc/self/status && test -r /proc/net/dev &&"
                    "test -d /sys/class && echo 1024 > /sys/block/md0/md/stripe_cache_size");
    ASSERT_TRUE(r.ok()) << r;
    EXPECT_EQ(r.out, "KT-4081-j\nPersonalities : [raid1]\nBonding Mode: load balancing\n");
    EXPECT_EQ(sb.read("/sys/block/md0/md/stripe_cache_size"), "1024\n");
}

// The host name is read before and after, and changing it inside leaves the host's name unchanged.
TEST(Sandbox, HostNameIsPrivate) {
    char before[256] = {};
    ASSERT_EQ(::gethostname(before, sizeof before - 1), 0);
    Sandbox sb;
    auto r = sh(sb, "hostname storalis-test-host && hostname");
    EXPECT_TRUE(r.ok()) << r;
    EXPECT_EQ(r.out, "storalis-test-host\n");
    char after[256] = {};
    ASSERT_EQ(::gethostname(after, sizeof after - 1), 0);
    EXPECT_STREQ(after, before);
}

// Real /proc/sys entries can be read, but writing to them or to /sys/kernel fails inside.
TEST(Sandbox, RealKernelSettingsAreReadOnly) {
    Sandbox sb;
    auto r = sh(sb, "cat /proc/sys/kernel/hostname >/dev/null && ! echo storalis > /proc/sys/kernel/hostname "
                    "&& ! echo 1 > /sys/kernel/uevent_helper 2>/dev/null");
    EXPECT_TRUE(r.ok()) << r;
}

// Inside, only the loopback interface is listed, and the host's eth0 is absent.
TEST(Sandbox, NetworkIsPrivate) {
    Sandbox sb;
    auto r = sh(sb, "cat /proc/net/dev");
    ASSERT_TRUE(r.ok()) << r;
    EXPECT_NE(r.out.find("lo:"), std::string::npos);
    EXPECT_EQ(r.out.find("eth0:"), std::string::npos) << r.out;
}

TEST(Sandbox, SetupAndTeardownCost) {
    // Reported, not asserted: the figure goes into the test's output.
    constexpr int kRounds = 20;
    // The time covers set-up, one run and tear-down, averaged over kRounds sandboxes.
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        Sandbox sb;
        auto r = sb.run({"/bin/true"});
        ASSERT_TRUE(r.ok()) << r;
    }
    auto each = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start) / kRounds;
    std::cout << "sandbox set-up, one run of /bin/true and tear-down: " << each.count() << " ms\n";
}
