// Injected faults and the journal of calls.
#include <net/if.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>

#include "sim_fixture.h"

namespace kernel_test {
namespace {

// Extra state lines: an md array and an eth0 interface, which give the md and net fault cases
// something to act on.
constexpr std::string_view kEverything =
    "md /dev/md0 level=1 size=1048576 raid-disks=2\n"
    "net eth0 flags=up,running mtu=1500 addr=10.0.0.1 netmask=255.0.0.0\n";

// One parameter of FailNth. op is the operation's name as it appears in the fault line, the
// journal and the call counter. target is the device, the interface, "-" for calls with no target,
// or "*".
struct FaultCase {
    const char *op;
    const char *target;
    std::function<int(const SimTest &)> call;  // one call of the operation: its result
};

// Adds helpers that open a device for a single request. The Fd closes when call returns, so every
// request runs on a fresh descriptor.
class OneCall : public FisFlashTest {
public:
    int call(const char *device, const std::function<int(int)> &request) const
    {
        // The open is not checked: if the device file cannot be opened, request receives -1.
        Fd fd = open(device);
        return request(fd.get());
    }
    int modify_size(const char *device, uint32_t address, uint32_t length) const
    {
        // Partition resizing takes the device's host path, not a descriptor.
        return KernelMtdModifyPartitionSize(host(device).c_str(), address, length);
    }
};

// gtest uses this to print the parameter in failure messages, e.g. "mtd-erase on /dev/mtd1".
void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.op << " on " << c.target; }

// Every operation can be made to fail on its n-th call, and only then.
class FailNth : public OneCall, public ::testing::WithParamInterface<FaultCase> {};

// With nth=2 only the second call fails. The first and third succeed, and the state file's counter
// for this op and target reads 3 afterwards.
TEST_P(FailNth, SecondCallFailsWithTheInjectedErrno)
{
    const FaultCase &c = GetParam();
    // The order is the FIS layout, then the md and net objects, then the fault line that refers to
    // them.
    state(std::string(kFisFlash) + std::string(kEverything) + "fault fail op=" + c.op + " target=" + c.target +
          " nth=2 errno=121\n");
    ASSERT_EQ(KernelSimSync(), 0);  // creates the md device
    EXPECT_GE(c.call(*this), 0) << "first call";
    errno = 0;
    EXPECT_EQ(c.call(*this), -1) << "second call";
    EXPECT_EQ(errno, 121);
    // The prefix is compared with op plus a space, so "mtd-erase" cannot match a longer operation
    // name that merely begins with it.
    EXPECT_EQ(last_journal().substr(0, std::strlen(c.op) + 1), std::string(c.op) + " ");
    EXPECT_TRUE(last_journal().ends_with(" -> -1 errno=121 fault")) << last_journal();
    EXPECT_GE(c.call(*this), 0) << "third call";
    // The counter is kept in the state file with op and target quoted; for the "*" case it is kept
    // under target "*".
    EXPECT_NE(state_text().find(std::string("count op=\"") + c.op + "\" target=\"" + c.target + "\" calls=3"),
              std::string::npos);
}

// The downcast holds because every FaultCase call runs inside a FailNth test, which derives from
// OneCall.
int on(const SimTest &test, const char *device, const std::function<int(int)> &request)
{
    return static_cast<const OneCall &>(test).call(device, request);
}

// One case per operation. Targetless operations use "-". The final mtd-erase case, with target
// "*", checks that a wildcard matches a call on /dev/mtd2.
const FaultCase kFailCases[] = {
    {"mtd-info", "/dev/mtd1", [](const SimTest &t) { KernelMtdInfo i; return on(t, "/dev/mtd1", [&](int fd) { return KernelMtdGetInfo(fd, &i); }); }},
    {"mtd-erase", "/dev/mtd1", [](const SimTest &t) { return on(t, "/dev/mtd1", [](int fd) { return KernelMtdErase(fd, 0, 0x3000); }); }},
    {"mtd-lock", "/dev/mtd1", [](const SimTest &t) { return on(t, "/dev/mtd1", [](int fd) { return KernelMtdLock(fd, 0, 0x3000); }); }},
    {"mtd-unlock", "/dev/mtd1", [](const SimTest &t) { return on(t, "/dev/mtd1", [](int fd) { return KernelMtdUnlock(fd, 0, 0x3000); }); }},
    {"mtd-write", "/dev/mtd1", [](const SimTest &t) { return on(t, "/dev/mtd1", [](int fd) { return static_cast<int>(KernelMtdWrite(fd, "abc", 3)); }); }},
    {"mtd-modify-size", "/dev/mtd2", [](const SimTest &t) { return static_cast<const OneCall &>(t).modify_size("/dev/mtd2", 0x5000, 0x3000); }},
    {"mtd-modify-fis", "/dev/mtd3", [](const SimTest &t) {
         // The name of an existing directory record, so the first call succeeds.
         KernelFisEntryUpdate e{};
         std::strcpy(e.name, "rd.gz");
         return on(t, "/dev/mtd3", [&](int fd) { return KernelMtdModifyFisEntry(fd, &e); });
     }},
    {"flash-layout", "-", [](const SimTest &) { uint32_t w; return KernelFlashLayoutQuery(&w); }},
    {"mtd-buffer", "-", [](const SimTest &) { return KernelMtdBuffer(1); }},
    {"uptime", "-", [](const SimTest &) { long s; return KernelUptime(&s); }},
    {"md-info", "/dev/md0", [](const SimTest &t) { KernelMdArrayInfo i; return on(t, "/dev/md0", [&](int fd) { return KernelMdGetArrayInfo(fd, &i); }); }},
    {"blk-size", "/dev/md0", [](const SimTest &t) { uint64_t s; return on(t, "/dev/md0", [&](int fd) { return KernelBlkGetSize64(fd, &s); }); }},
    {"md-sync", "/dev/md0", [](const SimTest &t) { KernelMdSyncStatus s; return on(t, "/dev/md0", [&](int fd) { return KernelMdGetSyncStatus(fd, &s); }); }},
    {"net-get-flags", "eth0", [](const SimTest &) { int f; return KernelNetGetFlags("eth0", &f); }},
    {"net-set-flags", "eth0", [](const SimTest &) { return KernelNetSetFlags("eth0", IFF_UP); }},
    {"net-get-mtu", "eth0", [](const SimTest &) { int m; return KernelNetGetMtu("eth0", &m); }},
    {"net-set-mtu", "eth0", [](const SimTest &) { return KernelNetSetMtu("eth0", 1500); }},
    {"net-get-addr", "eth0", [](const SimTest &) { uint32_t a; return KernelNetGetAddr("eth0", &a); }},
    {"net-get-netmask", "eth0", [](const SimTest &) { uint32_t a; return KernelNetGetNetmask("eth0", &a); }},
    {"net-get-hwaddr", "eth0", [](const SimTest &) { unsigned char h[6]; return KernelNetGetHwAddr("eth0", h); }},
    {"net-get-eth", "eth0", [](const SimTest &) { KernelEthSettings s; return KernelNetGetEthSettings("eth0", &s); }},
    {"mtd-erase", "*", [](const SimTest &t) { return on(t, "/dev/mtd2", [](int fd) { return KernelMtdErase(fd, 0, 0x1000); }); }},
};

// gtest parameter names may hold only letters, digits and '_', so every other character becomes
// '_'. The index keeps the two mtd-erase cases apart: "mtd_erase_1" and "mtd_erase_21".
INSTANTIATE_TEST_SUITE_P(Operations, FailNth, ::testing::ValuesIn(kFailCases), [](const auto &param_info) {
    std::string name = std::string(param_info.param.op) + "_" + std::to_string(param_info.index);
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

TEST_F(OneCall, FailedEraseLeavesThePartitionAsItWas)
{
    // nth=1 fails the very first erase of /dev/mtd1 with the configured errno.
    state(std::string(kFisFlash) + "fault fail op=mtd-erase target=/dev/mtd1 nth=1 errno=5\n");
    EXPECT_EQ(call("/dev/mtd1", [](int fd) { return KernelMtdErase(fd, 0, 0x3000); }), -1);
    EXPECT_EQ(errno, EIO);
    // The failed erase wrote nothing: the partition still holds its 'Z' pattern.
    EXPECT_TRUE(same_bytes(get("/dev/mtd1"), pattern('Z', 0x3000)));
    // Another partition is not counted by that fault.
    EXPECT_EQ(call("/dev/mtd2", [](int fd) { return KernelMtdErase(fd, 0, 0x3000); }), 0);
}

TEST_F(OneCall, OnwardsFaultFailsEveryCallFromTheNth)
{
    // "nth=2+" fails the second call and every later one; a plain nth fails only once.
    state(std::string(kFisFlash) + "fault fail op=mtd-unlock target=/dev/mtd1 nth=2+ errno=16\n");
    std::vector<int> results;
    for (int i = 0; i < 4; ++i)
        results.push_back(call("/dev/mtd1", [](int fd) { return KernelMtdUnlock(fd, 0, 0x3000); }));
    EXPECT_EQ(results, (std::vector<int>{0, -1, -1, -1}));
    EXPECT_EQ(errno, EBUSY);
}

// The first erase counts 1 in the parent. The child's erase is the second and fails. The parent's
// next erase is the third and succeeds, so the count lives in the state file, not in process
// memory.
TEST_F(OneCall, ProgressOfACountedFaultSurvivesAcrossProcesses)
{
    state(std::string(kFisFlash) + "fault fail op=mtd-erase target=/dev/mtd1 nth=2 errno=5\n");
    ASSERT_EQ(call("/dev/mtd1", [](int fd) { return KernelMtdErase(fd, 0, 0x3000); }), 0);
    pid_t child = ::fork();
    if (child == 0) {
        // The child reports through its exit status. It leaves with _exit so that no fixture
        // teardown or gtest cleanup runs in the child and deletes the shared directory.
        int result = call("/dev/mtd1", [](int fd) { return KernelMtdErase(fd, 0, 0x3000); });
        ::_exit(result == -1 && errno == EIO ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(call("/dev/mtd1", [](int fd) { return KernelMtdErase(fd, 0, 0x3000); }), 0);
}

// Callers in several processes at once: each call is counted exactly once.
TEST_F(OneCall, ConcurrentCallersAreSerialised)
{
    // Four children make 20 calls each, 80 in all, against one shared counter; only the 37th call
    // overall fails.
    state(std::string(kFisFlash) + "net eth0 flags=up mtu=1500\n"
                                   "fault fail op=net-get-mtu target=eth0 nth=37 errno=42\n");
    constexpr int kChildren = 4, kCalls = 20;
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < kCalls; ++i) {
                int mtu = 0;
                if (KernelNetGetMtu("eth0", &mtu) != 0)
                    failures += errno == 42 ? 1 : 100;
            }
            ::_exit(failures);
        }
        children.push_back(pid);
    }
    int failures = 0;
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        failures += WEXITSTATUS(status);
    }
    EXPECT_EQ(failures, 1);
    // One journal line per call, with none lost or merged across processes.
    EXPECT_EQ(journal().size(), static_cast<size_t>(kChildren * kCalls));
    EXPECT_NE(state_text().find("count op=\"net-get-mtu\" target=\"eth0\" calls=80"), std::string::npos);
}

TEST_F(OneCall, CorruptEraseLeavesAByteThatReadBackSees)
{
    // The first erase is clean. The second starts at 0x1000, so offset 0x123 counts from the
    // erase's start and lands at 0x1000 + 0x123 = 0x1123.
    state(std::string(kFisFlash) + "fault corrupt op=erase target=/dev/mtd1 nth=2 offset=0x123 value=0x5A\n");
    ASSERT_EQ(call("/dev/mtd1", [](int fd) { return KernelMtdErase(fd, 0, 0x3000); }), 0);
    EXPECT_TRUE(same_bytes(get("/dev/mtd1"), std::string(0x3000, '\xFF')));
    ASSERT_EQ(call("/dev/mtd1", [](int fd) { return KernelMtdErase(fd, 0x1000, 0x2000); }), 0);
    std::string expected(0x3000, '\xFF');
    expected[0x1123] = 0x5A;
    EXPECT_TRUE(same_bytes(get("/dev/mtd1"), expected));
    EXPECT_EQ(last_journal(), "mtd-erase /dev/mtd1 start=0x1000 length=0x2000 -> 0 corrupted");
}

TEST_F(OneCall, CorruptWriteLandsOnFlashAndFailsAVerify)
{
    // With no value given, the byte at offset 3 of the second write is inverted: 0x1000 + 3 =
    // 0x1003. The write still reports its full count.
    state(std::string(kFisFlash) + "fault corrupt op=write target=/dev/mtd2 nth=2 offset=3\n");
    const std::string image = pattern('N', 0x2000);
    {
        Fd fd = open("/dev/mtd2", O_WRONLY);
        ASSERT_EQ(KernelMtdWrite(fd.get(), image.data(), 0x1000), 0x1000);
        ASSERT_EQ(KernelMtdWrite(fd.get(), image.data() + 0x1000, 0x1000), 0x1000);
    }
    std::string on_flash = get("/dev/mtd2").substr(0, 0x2000);
    EXPECT_NE(on_flash, image);
    std::string expected = image;
    expected[0x1003] = static_cast<char>(~expected[0x1003]);
    EXPECT_TRUE(same_bytes(on_flash, expected));
    // The journal line marks the corrupted call.
    EXPECT_EQ(last_journal(), "mtd-write /dev/mtd2 offset=0x1000 count=4096 -> 4096 corrupted");
}

TEST_F(OneCall, JournalEnvironmentVariableWins)
{
    // The journal variable overrides the state file's "journal journal" line. The uptime line goes
    // to the other file, and the default journal stays empty.
    std::string other = (dir_ / "other-journal").string();
    ::setenv(KERNEL_SIM_JOURNAL_ENV, other.c_str(), 1);
    long seconds = 0;
    ASSERT_EQ(KernelUptime(&seconds), 0);
    EXPECT_EQ(get_file(other), "uptime - seconds=60 -> 0\n");
    EXPECT_TRUE(journal().empty());
}

// Calls with no target are journaled with "-" in the target column.
TEST_F(OneCall, JournalHasOneLinePerCallInOrder)
{
    ASSERT_EQ(call("/dev/mtd1", [](int fd) { return KernelMtdUnlock(fd, 0, 0x3000); }), 0);
    ASSERT_EQ(call("/dev/mtd1", [](int fd) { return KernelMtdErase(fd, 0, 0x3000); }), 0);
    uint32_t word = 0;
    ASSERT_EQ(KernelFlashLayoutQuery(&word), 0);
    EXPECT_EQ(KernelMtdBuffer(0), 0);
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "mtd-unlock /dev/mtd1 start=0x0 length=0x3000 -> 0",
                             "mtd-erase /dev/mtd1 start=0x0 length=0x3000 -> 0",
                             "flash-layout - word=0x0 -> 0",
                             "mtd-buffer - reserve=0 -> 0",
                         }));
}

}  // namespace
}  // namespace kernel_test

namespace kernel_test {
namespace {

// A power loss right after a call: that call is done, stored and journaled, then the caller dies.
TEST_F(OneCall, KillFaultEndsTheCallerAfterItsNthCallOfAnyKind)
{
    // With op=* and target=* every call counts. Uptime, unlock and erase make the erase the third
    // call, so the child dies after it.
    state(std::string(kFisFlash) + "fault kill op=* target=* nth=3\n");
    pid_t child = ::fork();
    if (child == 0) {
        long seconds = 0;
        // Results are ignored: the child is meant to die on its third call, before _exit.
        KernelUptime(&seconds);
        call("/dev/mtd1", [](int fd) { return KernelMtdUnlock(fd, 0, 0x3000); });
        call("/dev/mtd1", [](int fd) { return KernelMtdErase(fd, 0, 0x3000); });
        ::_exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(last_journal(), "mtd-erase /dev/mtd1 start=0x0 length=0x3000 -> 0 killed");
    // The killed erase had completed: mtd1 is all 0xFF.
    EXPECT_TRUE(same_bytes(get("/dev/mtd1"), std::string(0x3000, '\xFF')));
    // This erase is the fourth call, and nth=3 kills only on the third.
    EXPECT_EQ(call("/dev/mtd1", [](int fd) { return KernelMtdErase(fd, 0, 0x3000); }), 0) << "only the third";
}

// After a reboot the partitions are where the FIS directory on flash says, whatever the last
// program had moved; written bytes are kept.
TEST_F(FisFlashTest, BootLaysThePartitionsOutFromTheDirectoryOnFlash)
{
    // zImage now spans 0x2000 to 0x6000, over rd.gz's first block at 0x5000.
    ASSERT_EQ(KernelMtdModifyPartitionSize(host("/dev/mtd1").c_str(), 0x2000, 0x4000), 0);  // zImage grows over rd.gz
    const std::string kernel = pattern('K', 0x4000);
    put("/dev/mtd1", kernel);
    std::string dir = directory();
    // The second record starts at 0x100; its size field is at 0x18, written little-endian as
    // 0x4000.
    dir.replace(0x100 + 0x18, 4, std::string("\x00\x40\x00\x00", 4));  // zImage's entry: 0x4000 bytes
    put("/dev/mtd3", dir);
    // A "boot" line asks for a reboot; the next port call, uptime here, performs it.
    put_file(state_path(), state_text() + "boot\n");
    long seconds = 0;
    ASSERT_EQ(KernelUptime(&seconds), 0);
    EXPECT_TRUE(same_bytes(get("/dev/mtd1"), kernel));
    // rd.gz keeps its old extent, and its first block now holds the kernel's last.
    EXPECT_TRUE(same_bytes(get("/dev/mtd2"), kernel.substr(0x3000) + pattern('D', 0x3000).substr(0x1000)));
    // The boot line is removed from the state once handled, so a later call does not reboot again.
    EXPECT_EQ(state_text().find("\nboot\n"), std::string::npos);
}

} // namespace
} // namespace kernel_test
