// Interface listing, link settings and MTU inside the sandbox: the kernel
// simulator answers the interface requests, the fake /proc holds net/dev.
#include <gtest/gtest.h>

#include <sdk/error.h>
#include <sdk/net.h>

#include <net/if.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sandbox.h"

namespace {

using storalis::test::kSimStatePath;
using storalis::test::Sandbox;

// The two header lines that /proc/net/dev starts with, ahead of one line per interface.
constexpr const char kNetDevHeader[] =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n";

// Each name is right-aligned in six columns before its colon, and names of six or more characters
// get no padding. min keeps the subtraction from underflowing: "eth0" gets two spaces, "ghost0"
// none.
std::string net_dev(const std::vector<std::string> &names)
{
    std::string text = kNetDevHeader;
    for (const std::string &name : names)
        text += std::string(6 - std::min<size_t>(6, name.size()), ' ') + name +
                ":       0       0    0    0    0     0          0         0        0       0    0    0    0     0       0          0\n";
    return text;
}

/* Two ports enslaved to bond0 plus the interfaces every listing leaves out. */
void bonded_appliance(Sandbox &sb)
{
    // ghost0 appears here but has no line in the simulator state, so requests about it fail. The
    // order lo, eth1, eth0 is the file order that the max cap follows.
    sb.write("/proc/net/dev", net_dev({"lo", "eth1", "eth0", "bond0", "eth2", "ppp0", "ghost0"}));
    // bond0 is the only master and has an address. eth0 and eth1 are its slaves, eth1 is not
    // running, eth2 is not up, and ppp0 is point-to-point.
    sb.write(kSimStatePath,
             "net lo flags=up,loopback,running mtu=65536 addr=127.0.0.1\n"
             "net eth0 flags=up,broadcast,running,slave,multicast mtu=1500 hwaddr=00:11:32:0a:0b:0c speed=1000 duplex=full\n"
             "net eth1 flags=up,broadcast,slave,multicast mtu=1500 hwaddr=00:11:32:0a:0b:0d speed=100 duplex=half\n"
             "net bond0 flags=up,broadcast,running,master,multicast mtu=1500 addr=192.168.1.10 "
             "netmask=255.255.255.0 hwaddr=00:11:32:0a:0b:0c speed=unsupported\n"
             "net eth2 flags=broadcast,multicast mtu=1500 speed=2500 duplex=unknown\n"
             "net ppp0 flags=up,pointopoint,running mtu=1492 addr=10.0.0.1\n");
}

// A negative count leaves the list empty, so a failed listing compares as no names.
std::vector<std::string> names_of(const KIVONETIF *records, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.emplace_back(records[i].name);
    return names;
}

// Each kind gives a different selection of the same file, and full results come back in name
// order.
TEST(NetGetInterfaceInfo, ListsByKindWithBondMasterAndSlaves)
{
    Sandbox sb;
    bonded_appliance(sb);
    auto r = sb.call([] {
        KIVONETIF records[8];
        int count = KIVONetGetInterfaceInfo(records, 8, KIVO_NET_IF_ADDRESSED);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(names_of(records, count), (std::vector<std::string>{"bond0"}));
        EXPECT_STREQ(records[0].ipaddr, "192.168.1.10");
        EXPECT_EQ(records[0].link_status, KIVO_NET_LINK_RUNNING);
        EXPECT_TRUE(records[0].flags & IFF_MASTER);
        const unsigned char mac[6] = {0x00, 0x11, 0x32, 0x0a, 0x0b, 0x0c};
        EXPECT_EQ(std::memcmp(records[0].hwaddr, mac, 6), 0);

        count = KIVONetGetInterfaceInfo(records, 8, KIVO_NET_IF_PHYSICAL);
        EXPECT_EQ(names_of(records, count), (std::vector<std::string>{"eth0", "eth1"}));
        EXPECT_EQ(records[0].link_status, KIVO_NET_LINK_RUNNING);
        // eth1 is up but not running, which counts as a down link, and without an address its
        // ipaddr is an empty string.
        EXPECT_EQ(records[1].link_status, KIVO_NET_LINK_DOWN);
        EXPECT_STREQ(records[1].ipaddr, "");

        // These type values, including a negative one and one far out of range, all give the same
        // three-interface list.
        for (int type : {3, 5, 100, -1}) {
            count = KIVONetGetInterfaceInfo(records, 8, type);
            EXPECT_EQ(names_of(records, count), (std::vector<std::string>{"bond0", "eth0", "eth1"})) << type;
        }
        // The count stops at max, taking interfaces in file order.
        count = KIVONetGetInterfaceInfo(records, 1, 3);
        EXPECT_EQ(names_of(records, count), (std::vector<std::string>{"eth1"}));
        // With null records the call only counts, and a max of 0 returns 0 without a listing.
        EXPECT_EQ(KIVONetGetInterfaceInfo(nullptr, 8, 3), 3);
        EXPECT_EQ(KIVONetGetInterfaceInfo(records, 0, 3), 0);
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
}

// Lines that are too long, that lack a colon or that are blank are skipped without ending the
// listing, and a last line with no newline is still read.
TEST(NetGetInterfaceInfo, MalformedProcNetDev)
{
    Sandbox sb;
    std::string text = kNetDevHeader;
    text += "  eth0: " + std::string(3000, '7') + " eth1: 1 2 3\n";  // the tail is no line of its own
    // Seventeen characters is more than an interface name can hold (IFNAMSIZ is 16 including the
    // NUL).
    text += "abcdefghijklmnopq: 1 2\n";                                // too long for an interface name
    text += "garbage without a colon\n";
    text += std::string(700, ' ') + "\n";
    text += "  eth1: 1 2 3";
    sb.write("/proc/net/dev", text);
    sb.write(kSimStatePath, "net eth0 flags=up,running mtu=1500\nnet eth1 flags=up mtu=1500\n");
    auto r = sb.call([] {
        KIVONETIF records[4];
        int count = KIVONetGetInterfaceInfo(records, 4, 3);
        EXPECT_EQ(names_of(records, count), (std::vector<std::string>{"eth0", "eth1"}));
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;

    Sandbox empty;
    empty.write("/proc/net/dev", "");
    empty.write(kSimStatePath, "net eth0 flags=up mtu=1500\n");
    r = empty.call([] { return KIVONetGetInterfaceInfo(nullptr, 4, 3); });
    // r.status is the call's return value: an empty file gives a count of 0 rather than an error.
    EXPECT_EQ(r.status, 0) << r;
}

TEST(NetGetEthInfo, SpeedDuplexAndMtu)
{
    Sandbox sb;
    bonded_appliance(sb);
    auto r = sb.call([] {
        // The initializers fill KIVOETHINFO in the order speed, duplex, mtu, and duplex is 1 for
        // full, 0 for half.
        struct Case {
            const char *name;
            int result;
            KIVOETHINFO info;
        } cases[] = {
            {"eth0", 0, {1000, 1, 1500}},
            {"eth1", 0, {100, 0, 1500}},
            {"eth2", 0, {-1, -1, 1500}},   // a speed and duplex outside the table
            {"bond0", 0, {77, 77, 1500}},  // no ethtool support: the caller's values stay
            {"ghost0", -1, {77, 77, 77}},  // no such interface
        };
        for (const Case &c : cases) {
            // Every call starts from 77s, so a field the call does not set keeps its 77.
            KIVOETHINFO info{77, 77, 77};
            EXPECT_EQ(KIVONetGetEthInfo(&info, c.name), c.result) << c.name;
            EXPECT_EQ(info.speed, c.info.speed) << c.name;
            EXPECT_EQ(info.duplex, c.info.duplex) << c.name;
            EXPECT_EQ(info.mtu, c.info.mtu) << c.name;
        }
        // An unknown interface gives an MTU of 0, not -1.
        EXPECT_EQ(KIVONetGetMTUSetting("lo"), 65536);
        EXPECT_EQ(KIVONetGetMTUSetting("ghost0"), 0);
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
}

// When only the MTU request fails, the call returns -1 and mtu becomes -1, but speed has already
// been filled in.
TEST(NetGetEthInfo, MtuQueryFailingGivesMinusOne)
{
    Sandbox sb;
    sb.write(kSimStatePath,
             "net eth0 flags=up mtu=1500 speed=1000 duplex=full\n"
             "fault fail op=net-get-mtu target=eth0 nth=1 errno=5\n");
    auto r = sb.call([] {
        KIVOETHINFO info{};
        EXPECT_EQ(KIVONetGetEthInfo(&info, "eth0"), -1);
        EXPECT_EQ(info.speed, 1000);
        EXPECT_EQ(info.mtu, -1);
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
}

// Returns the key=value text up to the newline, or an empty string when the key is missing. If the
// line has no newline, npos makes substr take the rest of the file.
std::string kivoinfo_line(const Sandbox &sb, const std::string &key)
{
    std::string text = sb.read("/etc/kivoinfo.conf");
    size_t at = text.find(key + "=");
    if (at == std::string::npos)
        return {};
    return text.substr(at, text.find('\n', at) - at);
}

// eth1 runs at 100 in the simulator, so only the stored key changes to 9000 and the live MTU stays
// 1500.
TEST(NetSetMTUValue, SlowPortGetsTheKeyOnly)
{
    Sandbox sb;
    bonded_appliance(sb);
    sb.write("/etc/kivoinfo.conf", "hostname=\"kivo\"\neth1_mtu=\"1500\"\n");
    auto r = sb.call([] {
        EXPECT_EQ(KIVONetSetMTUValue("9000", "eth1"), 0);
        EXPECT_EQ(KIVONetGetMTUSetting("eth1"), 1500);
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
    EXPECT_EQ(sb.read("/etc/kivoinfo.conf"), "hostname=\"kivo\"\neth1_mtu=\"9000\"\n");
}

// eth0 runs at 1000, so both the live MTU and the stored key become 9000.
TEST(NetSetMTUValue, GigabitPortGetsBoth)
{
    Sandbox sb;
    bonded_appliance(sb);
    sb.write("/etc/kivoinfo.conf", "hostname=\"kivo\"\n");
    auto r = sb.call([] {
        EXPECT_EQ(KIVONetSetMTUValue("9000", "eth0"), 0);
        EXPECT_EQ(KIVONetGetMTUSetting("eth0"), 9000);
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
    EXPECT_EQ(kivoinfo_line(sb, "eth0_mtu"), "eth0_mtu=\"9000\"");
}

TEST(NetSetMTUValue, FailuresStillStoreTheKey)
{
    Sandbox sb;
    bonded_appliance(sb);
    sb.write("/etc/kivoinfo.conf", "");
    auto r = sb.call([] {
        // No such port: its settings cannot be read, the key is written all the same.
        EXPECT_EQ(KIVONetSetMTUValue("1500", "ghost0"), -1);
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
    EXPECT_EQ(kivoinfo_line(sb, "ghost0_mtu"), "ghost0_mtu=\"1500\"");
    auto messages = sb.syslog_messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string &m) {
        // The message starts with the source file name and ends with the text checked here.
        return m.starts_with("net_set_mtu_value.cpp:") && m.ends_with(" Can not get EthInfo(8000).");
    })) << ::testing::PrintToString(messages);
}

/* The Linux backend in the sandbox's own network namespace: a veth pair. */
TEST(NetRealKernel, VethPairListedWithFlagsAndMtu)
{
    Sandbox sb;
    auto r = sb.call([] {
        if (std::system("ip link add rn0 type veth peer name rn1 >/dev/null 2>&1 && "
                        "ip link set rn0 up && ip link set rn1 up") != 0)
            return 77;
        KIVONETIF records[8];
        int count = KIVONetGetInterfaceInfo(records, 8, KIVO_NET_IF_ALL);
        EXPECT_EQ(names_of(records, count), (std::vector<std::string>{"rn0", "rn1"}));
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(records[i].flags & IFF_UP) << records[i].name;
            EXPECT_FALSE(records[i].flags & IFF_LOOPBACK) << records[i].name;
        }
        EXPECT_EQ(KIVONetGetMTUSetting("rn0"), 1500);
        EXPECT_EQ(KIVONetSetMTUEth("9000", "rn0"), 0);
        EXPECT_EQ(KIVONetGetMTUSetting("rn0"), 9000);
        // 70000 is refused, and the MTU set before stays at 9000.
        EXPECT_EQ(KIVONetSetMTUEth("70000", "rn0"), -1);
        EXPECT_EQ(KIVONetGetMTUSetting("rn0"), 9000);
        EXPECT_EQ(KIVONetGetMTUSetting("nosuch0"), 0);
        return 0;
    });
    if (r.status == 77)
        GTEST_SKIP() << "no veth interfaces can be made here";
    EXPECT_TRUE(r.ok()) << r;
}

}  // namespace
