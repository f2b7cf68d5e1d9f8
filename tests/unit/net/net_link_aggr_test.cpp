// Bonding read from the driver's files and changed through the interface files,
// inside the sandbox with a fake /etc/rc.network and the real cp and mv.
#include <gtest/gtest.h>

#include <sdk/error.h>
#include <sdk/net.h>
#include <sdk/strlist.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "sandbox.h"

namespace {

using storalis::test::Sandbox;

constexpr const char kScripts[] = "/etc/sysconfig/network-scripts/";
constexpr const char kRcNetwork[] = "/etc/rc.network";

// One bond's driver files as add_bond writes them into the sandbox. An empty mode or partner
// leaves that file out, which is how the tests reach the open failure and the missing-partner
// case.
struct Bond {
    std::string name;
    std::string slaves;                 // first line of bonding/slaves
    std::string mode;                   // first line of bonding/mode ("" = no file)
    std::string partner;                // whole /proc/net/bonding/<name> ("" = no file)
};

void add_bond(Sandbox &sb, const Bond &bond)
{
    // The slaves file is always written, even when its text is empty. That is how bond7 reads as
    // having no slaves instead of failing to open.
    std::string sysfs = "/sys/class/net/" + bond.name + "/bonding/";
    sb.write(sysfs + "slaves", bond.slaves);
    if (!bond.mode.empty())
        sb.write(sysfs + "mode", bond.mode);
    if (!bond.partner.empty())
        sb.write("/proc/net/bonding/" + bond.name, bond.partner);
}

// bond0 over eth0 and eth1 in adaptive load balancing, its files and the driver's, with the
// bond's address lines given, and a fake /etc/rc.network.
void alb_bond_of_eth0_eth1(Sandbox &sb, const std::string &address_lines)
{
    sb.write(std::string(kScripts) + "ifcfg-bond0",
             "DEVICE=bond0\n" + address_lines +
                 "ONBOOT=yes\nUSERCTL=no\n"
                 "BONDING_OPTS=\"mode=balance-alb use_carrier=0 miimon=100 updelay=100\"\n");
    for (const char *port : {"eth0", "eth1"})
        sb.write(std::string(kScripts) + "ifcfg-" + port, std::string("DEVICE=") + port +
                                                               "\nBOOTPROTO=none\nONBOOT=yes\nUSERCTL=no\nMASTER=bond0\nSLAVE=yes\n");
    // The driver files report the same balance-alb bond over eth0 and eth1 that the interface
    // files describe, so KIVONetLinkAggrGet and the files agree.
    add_bond(sb, {"bond0", "eth0 eth1\n", "balance-alb 6\n", ""});
    // The tests later read back the calls made to rc.network through sb.tool_calls.
    sb.fake_tool(kRcNetwork);
}

// Builds a /proc/net/bonding text for an 802.3ad bond where only the partner MAC line varies. An
// all-zero MAC is what the tests use for a bond without a partner.
std::string partner_file(const std::string &mac)
{
    return "Ethernet Channel Bonding Driver: v3.7.1\n\nBonding Mode: IEEE 802.3ad Dynamic link aggregation\n"
           "802.3ad info\nLACP rate: fast\nActive Aggregator Info:\n\tAggregator ID: 1\n\tNumber of ports: 2\n"
           "\tActor Key: 17\n\tPartner Key: 1\n\tPartner Mac Address: " + mac + "\n";
}

// Builds a record from a name and a mode, then adds the slaves through KIVONetLinkAggrOptSlaveAdd
// so they are sorted exactly as the library stores them. A failing add is reported, but the record
// is still returned.
KIVOLINKAGGR bonding(const char *name, int mode, std::vector<std::string> slaves)
{
    KIVOLINKAGGR record{};
    std::snprintf(record.name, sizeof(record.name), "%s", name);
    record.mode = mode;
    for (const std::string &slave : slaves)
        EXPECT_EQ(KIVONetLinkAggrOptSlaveAdd(&record, slave.c_str()), 0) << slave;
    return record;
}

/* KEY=value lines of an interface file, in a map. */
std::map<std::string, std::string> keys_of(const std::string &text)
{
    std::map<std::string, std::string> keys;
    size_t start = 0;
    // Splits on line feeds and drops lines without '='. A later duplicate key overwrites an
    // earlier one, so "A=1\nB\nA=2" gives {A: "2"}. The map lets files be compared regardless of
    // line order.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // When the text has no final line feed, the last piece runs to the end of the text.
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            keys[line.substr(0, eq)] = line.substr(eq + 1);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return keys;
}

// Reports which of eth0, eth1, eth2 and bond0 still have a ".saved" copy beside their file. The
// Set tests expect none to be left, whether the call succeeded or was rolled back.
std::vector<std::string> saved_files(const Sandbox &sb)
{
    std::vector<std::string> saved;
    for (const char *port : {"eth0", "eth1", "eth2", "bond0"})
        if (sb.exists(std::string(kScripts) + "ifcfg-" + port + ".saved"))
            saved.push_back(port);
    return saved;
}

std::vector<std::vector<std::string>> rc_network_calls(const Sandbox &sb)
{
    return sb.tool_calls(kRcNetwork);
}

// The one rc.network sequence expected after any change: one "stop" call, then one "start" call,
// each with no other argument.
const std::vector<std::vector<std::string>> kRestart = {{"stop"}, {"start"}};

TEST(LinkAggrGet, EachModeAndThePartnerCheck)
{
    // Expected results per bond. 802.3ad gives mode 1, balance-alb 2 and active-backup 3, while
    // balance-rr succeeds with mode 0. no_partner is 1 for an all-zero partner MAC or a missing
    // partner file, but stays 0 for other modes. An empty slaves line also gives mode 0. Nine
    // names, a duplicate, a sixteen-character name or a missing mode file make the call fail.
    struct Case {
        Bond bond;
        int result;
        int mode;
        int no_partner;
        std::vector<std::string> slaves;
    } cases[] = {
        {{"bond0", "eth1 eth0\n", "802.3ad 4\n", partner_file("00:11:22:33:44:55")}, 0, 1, 0, {"eth0", "eth1"}},
        {{"bond1", "eth2 eth3\n", "802.3ad 4\n", partner_file("00:00:00:00:00:00")}, 0, 1, 1, {"eth2", "eth3"}},
        {{"bond2", "eth2 eth3\n", "802.3ad 4\n", ""}, 0, 1, 1, {"eth2", "eth3"}},
        {{"bond3", "eth4\teth5 eth6\n", "balance-alb 6\n", partner_file("00:11:22:33:44:55")}, 0, 2, 0,
         {"eth4", "eth5", "eth6"}},
        {{"bond4", "eth0 eth1\n", "active-backup 1\n", ""}, 0, 3, 0, {"eth0", "eth1"}},
        {{"bond5", "eth0 eth1\n", "balance-rr 0\n", ""}, 0, 0, 0, {"eth0", "eth1"}},
        {{"bond6", "\n", "802.3ad 4\n", ""}, 0, 0, 0, {}},
        {{"bond7", "", "802.3ad 4\n", ""}, 0, 0, 0, {}},
        {{"bond8", "e0 e1 e2 e3 e4 e5 e6 e7 e8\n", "802.3ad 4\n", ""}, -1, 0, 0, {}},
        {{"bond9", "eth0 eth0\n", "802.3ad 4\n", ""}, -1, 0, 0, {}},
        {{"bond10", "eth0 abcdefghijklmnop\n", "802.3ad 4\n", ""}, -1, 0, 0, {}},
        {{"bond11", "eth0 eth1\n", "", ""}, -1, 0, 0, {}},
    };
    // All bonds are written before the call, so every lookup runs against the same files.
    Sandbox sb;
    for (const Case &c : cases)
        add_bond(sb, c.bond);
    auto r = sb.call([&cases] {
        for (const Case &c : cases) {
            KIVOLINKAGGR record{};
            EXPECT_EQ(KIVONetLinkAggrGet(c.bond.name.c_str(), &record), c.result) << c.bond.name;
            if (c.result != 0)
                continue;
            EXPECT_STREQ(record.name, c.bond.name.c_str());
            EXPECT_EQ(record.mode, c.mode) << c.bond.name;
            EXPECT_EQ(record.no_partner, c.no_partner) << c.bond.name;
            // Only the first slave_count entries are compared, so slots past the count play no
            // part.
            std::vector<std::string> slaves(record.slaves, record.slaves + record.slave_count);
            EXPECT_EQ(slaves, c.slaves) << c.bond.name;
        }
        KIVOLINKAGGR none{};
        // A bond with no files at all reads as success with mode 0 and no slaves. Compare bond11,
        // which has a slaves file but no mode file and fails.
        EXPECT_EQ(KIVONetLinkAggrGet("bond99", &none), 0);  // no such bond: not bonded
        EXPECT_EQ(none.mode, 0);
        EXPECT_EQ(none.slave_count, 0);
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
    // The balance-rr case must leave a syslog message that starts with the source file name and
    // quotes the whole mode line in brackets.
    auto messages = sb.syslog_messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string &m) {
        return m.starts_with("net_link_aggr_get.cpp:") && m.ends_with(" Non-supported bonding mode [balance-rr 0]");
    })) << ::testing::PrintToString(messages);
}

// Pins the error code for each failure: nine slaves give ERR_BOND_FULL, a missing mode file gives
// ERR_OPEN_FAILED, and a repeated slave gives ERR_BOND_MEMBER.
TEST(LinkAggrGet, FailuresCarryTheirCodes)
{
    Sandbox sb;
    add_bond(sb, {"bond0", "e0 e1 e2 e3 e4 e5 e6 e7 e8\n", "802.3ad 4\n", ""});
    add_bond(sb, {"bond1", "eth0 eth1\n", "", ""});
    add_bond(sb, {"bond2", "eth1 eth1\n", "802.3ad 4\n", ""});
    auto r = sb.call([] {
        KIVOLINKAGGR record{};
        EXPECT_EQ(KIVONetLinkAggrGet("bond0", &record), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BOND_FULL);
        EXPECT_EQ(KIVONetLinkAggrGet("bond1", &record), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED);
        EXPECT_EQ(KIVONetLinkAggrGet("bond2", &record), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BOND_MEMBER);
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
}

TEST(LinkAggrPhyGet, SlaveNamesIntoAStringList)
{
    Sandbox sb;
    // Blanks and tabs around and between the names must be skipped.
    add_bond(sb, {"bond0", " eth1\t eth0 \n", "802.3ad 4\n", ""});
    auto r = sb.call([] {
        SLIBSTRLIST *list = PslSLIBSzListAlloc(1024);
        KIVOLINKAGGR record = bonding("bond0", 0, {});
        // The record's own slave list is empty, so the two names come from the bond's slaves file.
        // They keep the file's order, eth1 before eth0, rather than the record's sorted order, and
        // the return value is their count.
        EXPECT_EQ(KIVONetLinkAggrPhyGet(&record, &list), 2);
        EXPECT_STREQ(SLIBSzListGet(list, 0), "eth1");
        EXPECT_STREQ(SLIBSzListGet(list, 1), "eth0");
        // bond7 has no files here. Unlike KIVONetLinkAggrGet on an unknown bond, this call fails
        // with ERR_OPEN_FAILED.
        KIVOLINKAGGR missing = bonding("bond7", 0, {});
        EXPECT_EQ(KIVONetLinkAggrPhyGet(&missing, &list), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED);
        SLIBSzListFree(list);
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
}

/* eth0 with a static address, eth1 on DHCP, rc.network faked. */
void two_ports(Sandbox &sb)
{
    // eth0 has a static address and eth1 uses DHCP, so the tests can see which port's address a
    // new bond takes.
    sb.write(std::string(kScripts) + "ifcfg-eth0",
             "DEVICE=eth0\nBOOTPROTO=static\nIPADDR=192.168.1.10\nNETMASK=255.255.255.0\nONBOOT=yes\n");
    sb.write(std::string(kScripts) + "ifcfg-eth1", "DEVICE=eth1\nBOOTPROTO=dhcp\nONBOOT=yes\n");
    sb.fake_tool(kRcNetwork);
}

TEST(LinkAggrSet, SameBondingChangesNothing)
{
    Sandbox sb;
    two_ports(sb);
    // The live bond already matches. Neither the record read back nor a record built with the
    // ports in reverse order may restart the network or write any file.
    add_bond(sb, {"bond0", "eth0 eth1\n", "802.3ad 4\n", partner_file("00:11:22:33:44:55")});
    std::string eth0 = sb.read(std::string(kScripts) + "ifcfg-eth0");
    auto r = sb.call([] {
        KIVOLINKAGGR current{};
        EXPECT_EQ(KIVONetLinkAggrGet("bond0", &current), 0);
        EXPECT_EQ(KIVONetLinkAggrSet(&current), 0);
        // "eth1", "eth0" are stored sorted, so this record equals the current bond's slaves and
        // mode.
        KIVOLINKAGGR built = bonding("bond0", 1, {"eth1", "eth0"});
        EXPECT_EQ(KIVONetLinkAggrSet(&built), 0);
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
    EXPECT_TRUE(rc_network_calls(sb).empty());
    EXPECT_EQ(sb.read(std::string(kScripts) + "ifcfg-eth0"), eth0);
    EXPECT_FALSE(sb.exists(std::string(kScripts) + "ifcfg-bond0"));
}

TEST(LinkAggrSet, NewBondTakesTheFirstPortsAddressAndEnslavesThePorts)
{
    Sandbox sb;
    two_ports(sb);
    auto r = sb.call([] {
        // The ports are given as eth1, eth0, but the bond takes eth0's static address, since eth0
        // is first once sorted.
        KIVOLINKAGGR record = bonding("bond0", 3, {"eth1", "eth0"});
        return KIVONetLinkAggrSet(&record) == 0 ? 0 : 1;
    });
    EXPECT_TRUE(r.ok()) << r;
    EXPECT_EQ(rc_network_calls(sb), kRestart);
    auto bond = keys_of(sb.read(std::string(kScripts) + "ifcfg-bond0"));
    // The bond file carries eth0's address lines together with the active-backup options, quotes
    // included.
    EXPECT_EQ(bond, (std::map<std::string, std::string>{
                        {"DEVICE", "bond0"},
                        {"BOOTPROTO", "static"},
                        {"IPADDR", "192.168.1.10"},
                        {"NETMASK", "255.255.255.0"},
                        {"ONBOOT", "yes"},
                        {"USERCTL", "no"},
                        {"BONDING_OPTS", "\"mode=active-backup use_carrier=0 miimon=100 updelay=100 primary=eth0\""},
                    }));
    // Each port file is rewritten to the same six keys: no address of its own, with MASTER
    // pointing at bond0.
    for (const char *port : {"eth0", "eth1"}) {
        auto keys = keys_of(sb.read(std::string(kScripts) + "ifcfg-" + port));
        EXPECT_EQ(keys, (std::map<std::string, std::string>{{"DEVICE", port},
                                                            {"BOOTPROTO", "none"},
                                                            {"ONBOOT", "yes"},
                                                            {"USERCTL", "no"},
                                                            {"MASTER", "bond0"},
                                                            {"SLAVE", "yes"}}))
            << port;
    }
    EXPECT_TRUE(saved_files(sb).empty());
}

TEST(LinkAggrSet, ReleasingABondHandsItsAddressToTheFirstPort)
{
    Sandbox sb;
    alb_bond_of_eth0_eth1(sb, "BOOTPROTO=static\nIPADDR=10.0.0.5\nNETMASK=255.0.0.0\n");
    auto r = sb.call([] {
        // Mode 0 with no slaves releases bond0.
        KIVOLINKAGGR record = bonding("bond0", 0, {});
        return KIVONetLinkAggrSet(&record) == 0 ? 0 : 1;
    });
    EXPECT_TRUE(r.ok()) << r;
    EXPECT_EQ(rc_network_calls(sb), kRestart);
    EXPECT_FALSE(sb.exists(std::string(kScripts) + "ifcfg-bond0"));
    // The bond's file is removed, and eth0, the first port, gets the bond's static address lines
    // back, without USERCTL or any bonding key.
    EXPECT_EQ(keys_of(sb.read(std::string(kScripts) + "ifcfg-eth0")),
              (std::map<std::string, std::string>{{"DEVICE", "eth0"},
                                                  {"BOOTPROTO", "static"},
                                                  {"IPADDR", "10.0.0.5"},
                                                  {"NETMASK", "255.0.0.0"},
                                                  {"ONBOOT", "yes"}}));
    // A port other than the first comes back on DHCP.
    EXPECT_EQ(keys_of(sb.read(std::string(kScripts) + "ifcfg-eth1")),
              (std::map<std::string, std::string>{{"DEVICE", "eth1"}, {"BOOTPROTO", "dhcp"}, {"ONBOOT", "yes"}}));
    EXPECT_TRUE(saved_files(sb).empty());
}

TEST(LinkAggrSet, FailingStepRestoresEveryFileAndRestartsTheNetwork)
{
    Sandbox sb;
    two_ports(sb);
    // A directory in place of ifcfg-eth2 makes writing the third port fail after eth0 and eth1
    // were already changed. Rollback must restore both files byte for byte, leave no bond file and
    // no .saved copy, and still restart the network.
    sb.mkdir(std::string(kScripts) + "ifcfg-eth2");  // a port file that cannot be written
    std::string eth0 = sb.read(std::string(kScripts) + "ifcfg-eth0");
    std::string eth1 = sb.read(std::string(kScripts) + "ifcfg-eth1");
    auto r = sb.call([] {
        KIVOLINKAGGR record = bonding("bond0", 1, {"eth0", "eth1", "eth2"});
        EXPECT_EQ(KIVONetLinkAggrSet(&record), -1);
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
    EXPECT_EQ(rc_network_calls(sb), kRestart);
    EXPECT_EQ(sb.read(std::string(kScripts) + "ifcfg-eth0"), eth0);
    EXPECT_EQ(sb.read(std::string(kScripts) + "ifcfg-eth1"), eth1);
    EXPECT_FALSE(sb.exists(std::string(kScripts) + "ifcfg-bond0"));
    EXPECT_TRUE(saved_files(sb).empty());
}

TEST(LinkAggrSet, StaleSavedCopyOfAnUntouchedPortIsNeverRestored)
{
    Sandbox sb;
    two_ports(sb);
    sb.remove(std::string(kScripts) + "ifcfg-eth0");
    // eth0 fails first, so eth1 is never touched. Its earlier .saved copy, which holds a different
    // address, must not be moved back over the current eth1 file.
    sb.mkdir(std::string(kScripts) + "ifcfg-eth0");  // the first port fails before eth1 is touched
    sb.write(std::string(kScripts) + "ifcfg-eth1.saved", "DEVICE=eth1\nBOOTPROTO=static\nIPADDR=10.9.9.9\n");
    std::string eth1 = sb.read(std::string(kScripts) + "ifcfg-eth1");
    auto r = sb.call([] {
        KIVOLINKAGGR record = bonding("bond0", 2, {"eth0", "eth1"});
        EXPECT_EQ(KIVONetLinkAggrSet(&record), -1);
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
    EXPECT_EQ(rc_network_calls(sb), kRestart);
    EXPECT_EQ(sb.read(std::string(kScripts) + "ifcfg-eth1"), eth1);
    EXPECT_FALSE(sb.exists(std::string(kScripts) + "ifcfg-bond0"));
}

TEST(LinkAggrSet, FailingRebondRestoresTheOldBond)
{
    Sandbox sb;
    const std::string bond0 = "DEVICE=bond0\nBOOTPROTO=static\nIPADDR=10.0.0.5\nONBOOT=yes\nUSERCTL=no\n"
                              "BONDING_OPTS=\"mode=active-backup use_carrier=0 miimon=100 updelay=100 primary=eth0\"\n";
    const std::string eth0 = "DEVICE=eth0\nBOOTPROTO=none\nONBOOT=yes\nUSERCTL=no\nMASTER=bond0\nSLAVE=yes\n";
    const std::string eth1 = "DEVICE=eth1\nBOOTPROTO=none\nONBOOT=yes\nUSERCTL=no\nMASTER=bond0\nSLAVE=yes\n";
    sb.write(std::string(kScripts) + "ifcfg-bond0", bond0);
    sb.write(std::string(kScripts) + "ifcfg-eth0", eth0);
    sb.write(std::string(kScripts) + "ifcfg-eth1", eth1);
    // eth2 cannot be written, so turning the active-backup bond over eth0 and eth1 into an 802.3ad
    // bond over eth0 and eth2 fails partway through.
    sb.mkdir(std::string(kScripts) + "ifcfg-eth2");
    add_bond(sb, {"bond0", "eth0 eth1\n", "active-backup 1\n", ""});
    sb.fake_tool(kRcNetwork);
    auto r = sb.call([] {
        KIVOLINKAGGR record = bonding("bond0", 1, {"eth0", "eth2"});
        EXPECT_EQ(KIVONetLinkAggrSet(&record), -1);
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
    EXPECT_EQ(rc_network_calls(sb), kRestart);
    // Rollback puts back the old bond file and both old port files exactly, including eth1, which
    // the new bond would have dropped.
    EXPECT_EQ(sb.read(std::string(kScripts) + "ifcfg-bond0"), bond0);
    EXPECT_EQ(sb.read(std::string(kScripts) + "ifcfg-eth0"), eth0);
    EXPECT_EQ(sb.read(std::string(kScripts) + "ifcfg-eth1"), eth1);
    EXPECT_TRUE(saved_files(sb).empty());
}

TEST(LinkAggrSet, RebondKeepsNoFileOfTheOldPorts)
{
    Sandbox sb;
    alb_bond_of_eth0_eth1(sb, "BOOTPROTO=dhcp\n");
    auto r = sb.call([] {
        // The migration away from adaptive load balancing: same ports, active-backup.
        KIVOLINKAGGR record{};
        // Reads the live balance-alb bond and changes only its mode, keeping the same ports.
        EXPECT_EQ(KIVONetLinkAggrGet("bond0", &record), 0);
        record.mode = 3;
        EXPECT_EQ(KIVONetLinkAggrSet(&record), 0);
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
    EXPECT_EQ(rc_network_calls(sb), kRestart);
    auto bond = keys_of(sb.read(std::string(kScripts) + "ifcfg-bond0"));
    // BONDING_OPTS is replaced by the active-backup options, no MASTER key appears in the bond's
    // own file, and eth1 stays enslaved to bond0.
    EXPECT_EQ(bond["BONDING_OPTS"], "\"mode=active-backup use_carrier=0 miimon=100 updelay=100 primary=eth0\"");
    EXPECT_EQ(bond["DEVICE"], "bond0");
    EXPECT_EQ(bond.count("MASTER"), 0u);
    EXPECT_EQ(keys_of(sb.read(std::string(kScripts) + "ifcfg-eth1"))["MASTER"], "bond0");
    EXPECT_TRUE(saved_files(sb).empty());
}

}  // namespace
