// The real kernel calls, where a stock host kernel can answer them. Nothing
// here changes the host: only queries, and requests on a private temporary file.
#include <arpa/inet.h>
#include <net/if.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "emulation.h"
#include "sim_fixture.h"

namespace kernel_test {
namespace {

// Fixture for the host-kernel path. It clears the simulator's state variable, so the port's
// backend choice cannot pick up a state file left in the environment by an earlier test.
class LinuxBackend : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        ::unsetenv(KERNEL_SIM_STATE_ENV);
        // The port picks its backend once per process, so it must pick again after the variable is
        // cleared; reversing these two steps would leave the previous choice in force.
        kport::choose_backend();
    }
};

// With no state file the simulator reports itself inactive, and a sync fails with -1 and ENOSYS.
// An empty variable still counts as no state file.
TEST_F(LinuxBackend, SimulatorIsOffWithoutAStateFile)
{
    EXPECT_EQ(KernelSimActive(), 0);
    EXPECT_EQ(KernelSimSync(), -1);
    EXPECT_EQ(errno, ENOSYS);
    ::setenv(KERNEL_SIM_STATE_ENV, "", 1);
    EXPECT_EQ(KernelSimActive(), 0);
}

TEST_F(LinuxBackend, UptimeComesFromSysinfo)
{
    // Starts at -1, so a call that reports success without storing a value fails the check below.
    long seconds = -1;
    ASSERT_EQ(KernelUptime(&seconds), 0);
    EXPECT_GE(seconds, 0);
}

TEST_F(LinuxBackend, ApplianceSystemCallsAreMissingOnAStockKernel)
{
    uint32_t word = 0;
    int layout = KernelFlashLayoutQuery(&word);
    // errno is saved right after each call, because the next call may overwrite it.
    int layout_errno = errno;
    int buffer = KernelMtdBuffer(0);
    int buffer_errno = errno;
    // Skip if either call succeeds: a kernel that implements these calls cannot exercise the
    // missing-call path.
    if (layout == 0 || buffer == 0)
        GTEST_SKIP() << "this kernel answers the appliance's system calls";
    EXPECT_EQ(layout_errno, ENOSYS);
    EXPECT_EQ(buffer_errno, 38);
    // An ARM kernel (and qemu-arm) raises SIGILL for these numbers; the port catches it for the
    // call only.
    struct sigaction now {};
    // Read back after both calls: SIGILL must again have its default disposition, so any handler
    // the port installs lasts only for the call.
    ASSERT_EQ(sigaction(SIGILL, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// Every device request on an ordinary file fails with -1 and changes none of its bytes; only the
// port's write goes through.
TEST_F(LinuxBackend, DeviceRequestsOnAPlainFileAreNotForIt)
{
    put("/dev/plain", std::string(4096, 'x'));
    Fd fd = open("/dev/plain");
    ASSERT_GE(fd.get(), 0);
    KernelMtdInfo info{};
    KernelMdArrayInfo array{};
    KernelMdSyncStatus sync{};
    KernelMsysPartition table[KERNEL_MSYS_PARTITIONS];
    uint64_t size = 0;
    const uint32_t blocks[KERNEL_MSYS_PARTITIONS] = {};
    KernelFisEntryUpdate entry{};
    struct Case {
        const char *what;
        int result;
    } cases[] = {
        {"MEMGETINFO", KernelMtdGetInfo(fd.get(), &info)},
        {"MEMERASE", KernelMtdErase(fd.get(), 0, 4096)},
        {"MEMLOCK", KernelMtdLock(fd.get(), 0, 4096)},
        {"MEMUNLOCK", KernelMtdUnlock(fd.get(), 0, 4096)},
        {"modify partition size", KernelMtdModifyPartitionSize(host("/dev/plain").c_str(), 0, 4096)},
        {"modify FIS entry", KernelMtdModifyFisEntry(fd.get(), &entry)},
        {"get table", KernelMsysGetTable(fd.get(), table)},
        {"format", KernelMsysFormat(fd.get(), 967)},
        {"re-partition", KernelMsysRepartition(fd.get(), blocks)},
        {"GET_ARRAY_INFO", KernelMdGetArrayInfo(fd.get(), &array)},
        {"BLKGETSIZE64", KernelBlkGetSize64(fd.get(), &size)},
        {"sync status", KernelMdGetSyncStatus(fd.get(), &sync)},
    };
    // The results were gathered, in order, while the array was built; each failure message names
    // its request.
    for (const auto &c : cases)
        EXPECT_EQ(c.result, -1) << c.what;
    EXPECT_TRUE(same_bytes(get("/dev/plain"), std::string(4096, 'x')));
    // The port's write is a plain write.
    ASSERT_EQ(KernelMtdWrite(fd.get(), "ab", 2), 2);
    // "ab" overwrote only the first two bytes, so the third is still the original 'x'.
    EXPECT_EQ(get("/dev/plain").substr(0, 3), "abx");
}

TEST_F(LinuxBackend, LoopbackInterfaceQueries)
{
    int flags = 0;
    // Skip only when the first query fails; strerror says why.
    if (KernelNetGetFlags("lo", &flags) != 0)
        GTEST_SKIP() << "no loopback interface here: " << std::strerror(errno);
    EXPECT_TRUE(flags & IFF_LOOPBACK);
    int mtu = 0;
    ASSERT_EQ(KernelNetGetMtu("lo", &mtu), 0);
    EXPECT_GT(mtu, 0);
    // Preset to a non-zero value, so an all-zero result shows the call wrote all six bytes.
    unsigned char hw[KERNEL_HWADDR_LENGTH] = {1, 1, 1, 1, 1, 1};
    ASSERT_EQ(KernelNetGetHwAddr("lo", hw), 0);
    EXPECT_EQ(std::memcmp(hw, "\0\0\0\0\0\0", 6), 0);
    uint32_t address = 0;
    // The address is checked only when the query succeeds, because the interface need not have
    // one.
    if (KernelNetGetAddr("lo", &address) == 0) {
        EXPECT_EQ(address, inet_addr("127.0.0.1"));
    }
    STORALIS_SKIP_UNDER_QEMU_USER("passes no ethtool request on (it answers ENOSYS)");
    KernelEthSettings eth{};
    // An ethtool query on loopback is refused with EOPNOTSUPP.
    EXPECT_EQ(KernelNetGetEthSettings("lo", &eth), -1);
    EXPECT_EQ(errno, EOPNOTSUPP);
}

TEST_F(LinuxBackend, UnknownAndOverlongInterfaceNames)
{
    int mtu = 0;
    // An absent name, a name of exactly 16 characters (which, with its terminator, exceeds the
    // 16-byte IFNAMSIZ), and a longer one all fail with ENODEV; none is cut short into a match or
    // given another errno.
    for (const char *name : {"nosuchif0", "abcdefghijklmnop", "abcdefghijklmnopqrstuvwxyz0123456789"}) {
        EXPECT_EQ(KernelNetGetMtu(name, &mtu), -1) << name;
        EXPECT_EQ(errno, ENODEV) << name;
    }
    // A null name or a null output pointer gives EFAULT instead of being dereferenced.
    EXPECT_EQ(KernelNetGetMtu(nullptr, &mtu), -1);
    EXPECT_EQ(errno, EFAULT);
    EXPECT_EQ(KernelNetGetMtu("lo", nullptr), -1);
    EXPECT_EQ(errno, EFAULT);
}

}  // namespace
}  // namespace kernel_test
