// The simulated system calls, uptime, md requests and interface requests.
#include <arpa/inet.h>
#include <net/if.h>

#include <cerrno>
#include <cstring>

#include "sim_fixture.h"

namespace kernel_test {
namespace {

// One row per declared state: the expected layout-query result, the layout word on success, and
// the result of both buffer calls.
struct SyscallCase {
    const char *state;
    int layout_result;
    uint32_t word;
    int buffer_result;
};

class Syscalls : public SimTest, public ::testing::WithParamInterface<SyscallCase> {};

TEST_P(Syscalls, LayoutQueryAndMtdBufferAnswerAsDeclared)
{
    const SyscallCase &c = GetParam();
    state(c.state);
    // 0xABCD is a sentinel. It is only checked when the query succeeds and must have written the
    // word.
    uint32_t word = 0xABCD;
    // errno is cleared so that a 0 on success proves the call did not set it.
    errno = 0;
    EXPECT_EQ(KernelFlashLayoutQuery(&word), c.layout_result);
    if (c.layout_result == 0)
        EXPECT_EQ(word, c.word);
    else
        EXPECT_EQ(errno, 38);
    errno = 0;
    EXPECT_EQ(KernelMtdBuffer(1), c.buffer_result);
    EXPECT_EQ(errno, c.buffer_result ? 38 : 0);
    EXPECT_EQ(KernelMtdBuffer(0), c.buffer_result);
}

// The rows cover: no declarations, where both calls succeed and the word is 0; syscall 401 with
// value 3; both calls absent; and a single-device layout, which reports word 1 without any syscall
// line.
INSTANTIATE_TEST_SUITE_P(
    States, Syscalls,
    ::testing::Values(SyscallCase{"", 0, 0, 0}, SyscallCase{"syscall 401 present value=0x3\n", 0, 3, 0},
                      SyscallCase{"syscall 401 absent\nsyscall 405 absent\n", -1, 0, -1},
                      SyscallCase{"layout single\nsingle blocks=8\n"
                                  "mtd /dev/mtd0 name=a size=0\nmtd /dev/mtd1 name=b size=0\n"
                                  "mtd /dev/mtd2 name=c size=0\nmtd /dev/mtd3 name=d size=0\n"
                                  "mtd /dev/mtd4 name=e size=0\nmtd /dev/mtd5 name=f size=0\n"
                                  "mtd /dev/mtd6 name=g size=0\nmtd /dev/mtd7 name=h size=0\n",
                                  0, 1, 0}));

TEST_F(SimTest, MtdBufferReservationIsRemembered)
{
    // Each reservation is written back to the state file as reserved=1, and then reserved=0.
    state("syscall 405 present\n");
    ASSERT_EQ(KernelMtdBuffer(1), 0);
    EXPECT_NE(state_text().find("syscall 405 present reserved=1"), std::string::npos);
    // Requests without a device show "-" as their journal target.
    EXPECT_EQ(last_journal(), "mtd-buffer - reserve=1 -> 0");
    ASSERT_EQ(KernelMtdBuffer(0), 0);
    EXPECT_NE(state_text().find("syscall 405 present reserved=0"), std::string::npos);
}

TEST_F(SimTest, MissingMtdBufferCallGivesErrno38)
{
    state("syscall 405 absent\n");
    EXPECT_EQ(KernelMtdBuffer(1), -1);
    EXPECT_EQ(errno, 38);
    EXPECT_EQ(last_journal(), "mtd-buffer - reserve=1 -> -1 errno=38");
}

TEST_F(SimTest, UptimeIsTheDeclaredValue)
{
    // 86400*400 = 34560000 seconds is read back as given.
    for (long seconds : {0L, 300L, 301L, 86400L * 400}) {
        state("uptime " + std::to_string(seconds) + "\n");
        long reply = -1;
        ASSERT_EQ(KernelUptime(&reply), 0);
        EXPECT_EQ(reply, seconds);
        EXPECT_EQ(last_journal(), "uptime - seconds=" + std::to_string(seconds) + " -> 0");
    }
    EXPECT_EQ(KernelUptime(nullptr), -1);
    EXPECT_EQ(errno, EFAULT);
}

class MdTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // md0 is a running level-5 array with its sizes, sync and disk counts declared. md1 is
        // declared but stopped with running=0.
        state("md /dev/md0 level=5 size=3221225472 member-kib=1048576 raid-disks=4 chunk=131072 sync=1,500,1000 "
              "active=3 failed=1\n"
              "md /dev/md1 level=1 size=1073741824 raid-disks=2 running=0\n");
    }
};

TEST_F(MdTest, ArrayInformationSizeAndSyncStatusOfARunningArray)
{
    // Left uninitialised because only the call's side effect is wanted: the first call creates the
    // declared md devices.
    long ignored;  // the first call creates the declared md devices
    ASSERT_EQ(KernelUptime(&ignored), 0);
    Fd fd = open("/dev/md0", O_RDONLY);
    ASSERT_GE(fd.get(), 0) << "the simulator creates declared md devices";
    KernelMdArrayInfo info{};
    ASSERT_EQ(KernelMdGetArrayInfo(fd.get(), &info), 0);
    EXPECT_EQ(info.level, 5);
    // info.size is member-kib (1048576). The array's byte size, 3221225472, comes only from
    // KernelBlkGetSize64.
    EXPECT_EQ(info.size, 1048576);
    EXPECT_EQ(info.raid_disks, 4);
    // nr_disks and working_disks follow raid-disks (4), while active and failed follow their own
    // declarations (3 and 1).
    EXPECT_EQ(info.nr_disks, 4);
    EXPECT_EQ(info.active_disks, 3);
    EXPECT_EQ(info.working_disks, 4);
    EXPECT_EQ(info.failed_disks, 1);
    EXPECT_EQ(info.chunk_size, 131072);
    EXPECT_EQ(info.md_minor, 0);
    uint64_t size = 0;
    ASSERT_EQ(KernelBlkGetSize64(fd.get(), &size), 0);
    EXPECT_EQ(size, 3221225472u);
    KernelMdSyncStatus sync{};
    ASSERT_EQ(KernelMdGetSyncStatus(fd.get(), &sync), 0);
    EXPECT_EQ(sync.active, 1);
    EXPECT_EQ(sync.value1, 500);
    EXPECT_EQ(sync.value2, 1000);
    EXPECT_EQ(last_journal(), "md-sync /dev/md0 -> 0");
}

TEST_F(MdTest, StoppedOrUnknownArrayGivesEnodev)
{
    long ignored;
    ASSERT_EQ(KernelUptime(&ignored), 0);
    Fd stopped = open("/dev/md1", O_RDONLY);
    // /dev/md9 exists as a file but has no md declaration.
    put("/dev/md9", "");
    Fd unknown = open("/dev/md9", O_RDONLY);
    for (int fd : {stopped.get(), unknown.get()}) {
        KernelMdArrayInfo info{};
        KernelMdSyncStatus sync{};
        EXPECT_EQ(KernelMdGetArrayInfo(fd, &info), -1);
        EXPECT_EQ(errno, ENODEV);
        EXPECT_EQ(KernelMdGetSyncStatus(fd, &sync), -1);
        EXPECT_EQ(errno, ENODEV);
    }
    // The journal shows "?" for a descriptor that matches no declared array.
    EXPECT_EQ(last_journal(), "md-sync ? -> -1 errno=19");
    uint64_t size = 1;
    // A stopped array still answers the size request, with 0.
    ASSERT_EQ(KernelBlkGetSize64(stopped.get(), &size), 0);
    EXPECT_EQ(size, 0u);
}

class NetTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // bond0 is a bond master and eth0 its slave with the same hardware address. eth1 is down
        // with speed=unsupported, and lo is a loopback.
        state("net bond0 flags=up,broadcast,running,master,multicast mtu=1500 addr=192.168.1.10 "
              "netmask=255.255.255.0 hwaddr=00:11:32:0a:0b:0c speed=2000 duplex=full\n"
              "net eth0 flags=up,broadcast,running,slave,multicast mtu=1500 hwaddr=00:11:32:0a:0b:0c\n"
              "net eth1 flags=broadcast,multicast mtu=9000 speed=unsupported\n"
              "net lo flags=up,loopback,running mtu=16436 addr=127.0.0.1 netmask=255.0.0.0 duplex=half\n");
    }
};

TEST_F(NetTest, FlagsOfBondMasterAndSlave)
{
    struct Case {
        const char *name;
        int flags;
    } cases[] = {
        {"bond0", IFF_UP | IFF_BROADCAST | IFF_RUNNING | IFF_MASTER | IFF_MULTICAST},
        {"eth0", IFF_UP | IFF_BROADCAST | IFF_RUNNING | IFF_SLAVE | IFF_MULTICAST},
        {"eth1", IFF_BROADCAST | IFF_MULTICAST},
        {"lo", IFF_UP | IFF_LOOPBACK | IFF_RUNNING},
    };
    for (const auto &c : cases) {
        int flags = -1;
        ASSERT_EQ(KernelNetGetFlags(c.name, &flags), 0) << c.name;
        EXPECT_EQ(flags, c.flags) << c.name;
    }
    // The journal's last entry is from the last interface queried, lo.
    EXPECT_EQ(last_journal(), "net-get-flags lo -> 0");
}

TEST_F(NetTest, SetFlagsKeepsTheLinkStateOfTheDriver)
{
    // The request leaves out IFF_RUNNING, yet the get still reports it. The running bit is not
    // taken from the caller.
    ASSERT_EQ(KernelNetSetFlags("eth0", IFF_UP | IFF_BROADCAST | IFF_MULTICAST), 0);
    int flags = 0;
    ASSERT_EQ(KernelNetGetFlags("eth0", &flags), 0);
    EXPECT_EQ(flags, IFF_UP | IFF_BROADCAST | IFF_MULTICAST | IFF_RUNNING);
    // IFF_RUNNING is asked for here, but with IFF_UP cleared the reported flags are IFF_BROADCAST
    // alone.
    ASSERT_EQ(KernelNetSetFlags("eth0", IFF_BROADCAST | IFF_RUNNING), 0);
    ASSERT_EQ(KernelNetGetFlags("eth0", &flags), 0);
    EXPECT_EQ(flags, IFF_BROADCAST);
}

TEST_F(NetTest, MtuSetIsWhatLaterCallsGet)
{
    int mtu = 0;
    ASSERT_EQ(KernelNetGetMtu("eth1", &mtu), 0);
    EXPECT_EQ(mtu, 9000);
    ASSERT_EQ(KernelNetSetMtu("eth1", 1500), 0);
    EXPECT_EQ(last_journal(), "net-set-mtu eth1 mtu=1500 -> 0");
    ASSERT_EQ(KernelNetGetMtu("eth1", &mtu), 0);
    EXPECT_EQ(mtu, 1500);
    // Each of these MTUs is refused, and the stored 1500 stays.
    for (int bad : {0, 67, 65536, -1}) {
        EXPECT_EQ(KernelNetSetMtu("eth1", bad), -1) << bad;
        EXPECT_EQ(errno, EINVAL);
    }
    ASSERT_EQ(KernelNetGetMtu("eth1", &mtu), 0);
    EXPECT_EQ(mtu, 1500);
    // Nothing else of the state moved with the rewrite.
    EXPECT_EQ(KernelNetGetMtu("bond0", &mtu), 0);
    EXPECT_EQ(mtu, 1500);
    uint32_t address = 0;
    ASSERT_EQ(KernelNetGetAddr("bond0", &address), 0);
    EXPECT_EQ(address, inet_addr("192.168.1.10"));
}

TEST_F(NetTest, AddressesHardwareAddressAndLinkSettings)
{
    uint32_t address = 0, netmask = 0;
    ASSERT_EQ(KernelNetGetAddr("lo", &address), 0);
    // inet_addr gives the address in network byte order, the order the call is expected to return.
    EXPECT_EQ(address, inet_addr("127.0.0.1"));
    ASSERT_EQ(KernelNetGetNetmask("bond0", &netmask), 0);
    EXPECT_EQ(netmask, inet_addr("255.255.255.0"));
    // eth0 declares no addr=, so the request fails with EADDRNOTAVAIL.
    EXPECT_EQ(KernelNetGetAddr("eth0", &address), -1);
    EXPECT_EQ(errno, EADDRNOTAVAIL);
    unsigned char hw[KERNEL_HWADDR_LENGTH] = {};
    ASSERT_EQ(KernelNetGetHwAddr("eth0", hw), 0);
    EXPECT_EQ(std::memcmp(hw, "\x00\x11\x32\x0a\x0b\x0c", 6), 0);
    KernelEthSettings eth{};
    ASSERT_EQ(KernelNetGetEthSettings("bond0", &eth), 0);
    EXPECT_EQ(eth.speed, 2000u);
    // duplex=full reads as 1, and lo's duplex=half as 0. lo declares no speed yet reports 1000.
    EXPECT_EQ(eth.duplex, 1);
    ASSERT_EQ(KernelNetGetEthSettings("lo", &eth), 0);
    EXPECT_EQ(eth.speed, 1000u);
    EXPECT_EQ(eth.duplex, 0);
    // speed=unsupported makes the whole link-settings request fail with EOPNOTSUPP.
    EXPECT_EQ(KernelNetGetEthSettings("eth1", &eth), -1);
    EXPECT_EQ(errno, EOPNOTSUPP);
}

TEST_F(NetTest, UnknownOrOverlongInterfaceNamesGiveEnodev)
{
    int value = 0;
    // An undeclared name, an empty name, and names of 16 and 25 characters are all refused as
    // ENODEV.
    for (const char *name : {"eth7", "", "eth0eth0eth0eth0", "bond0bond0bond0bond0bond0"}) {
        EXPECT_EQ(KernelNetGetMtu(name, &value), -1) << name;
        EXPECT_EQ(errno, ENODEV) << name;
        EXPECT_EQ(KernelNetSetMtu(name, 1500), -1) << name;
        EXPECT_EQ(errno, ENODEV) << name;
    }
    // The newline in the name is journaled as '?', so the name cannot start a second, forged
    // journal line.
    EXPECT_EQ(KernelNetGetMtu("eth0\nnet-set-mtu eth0", &value), -1);
    EXPECT_EQ(last_journal(), "net-get-mtu eth0?net-set-mtu eth0 -> -1 errno=19");
    // A null interface name fails with EFAULT.
    EXPECT_EQ(KernelNetGetFlags(nullptr, &value), -1);
    EXPECT_EQ(errno, EFAULT);
}

}  // namespace
}  // namespace kernel_test
