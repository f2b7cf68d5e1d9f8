// Building a bonding record: sorted, unique, at most eight slaves, real interface names.
#include <gtest/gtest.h>

#include <sdk/error.h>
#include <sdk/net.h>

#include <string>

namespace {

TEST(LinkAggrOptSlaveAdd, KeepsTheNamesSortedAndUnique)
{
    KIVOLINKAGGR record{};
    // Names go in out of order, and the record must end up sorted by plain byte comparison, so
    // "eth10" lands between "eth1" and "eth2" rather than after "eth2".
    for (const char *name : {"eth2", "eth0", "eth10", "eth1"})
        ASSERT_EQ(KIVONetLinkAggrOptSlaveAdd(&record, name), 0) << name;
    ASSERT_EQ(record.slave_count, 4);
    EXPECT_STREQ(record.slaves[0], "eth0");
    EXPECT_STREQ(record.slaves[1], "eth1");
    EXPECT_STREQ(record.slaves[2], "eth10");
    EXPECT_STREQ(record.slaves[3], "eth2");

    // Adding a name that is already present fails with ERR_BOND_MEMBER, and the record keeps its
    // four entries.
    EXPECT_EQ(KIVONetLinkAggrOptSlaveAdd(&record, "eth1"), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BOND_MEMBER);
    EXPECT_EQ(record.slave_count, 4);
}

TEST(LinkAggrOptSlaveAdd, EightAtMost)
{
    KIVOLINKAGGR record{};
    // Fills the record with eth0, eth1 and so on up to KIVO_NET_BOND_SLAVE_MAX. The next add then
    // fails with ERR_BOND_FULL, and the count stays at the maximum.
    for (int i = 0; i < KIVO_NET_BOND_SLAVE_MAX; ++i)
        ASSERT_EQ(KIVONetLinkAggrOptSlaveAdd(&record, ("eth" + std::to_string(i)).c_str()), 0);
    EXPECT_EQ(KIVONetLinkAggrOptSlaveAdd(&record, "eth8"), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BOND_FULL);
    EXPECT_EQ(record.slave_count, KIVO_NET_BOND_SLAVE_MAX);
}

TEST(LinkAggrOptSlaveAdd, RefusesWhatIsNoInterfaceName)
{
    // Each of these is refused with ERR_BAD_PARAMETER: the empty name, a sixteen-character name, a
    // path, a name with a blank, and a name with a line feed followed by a KEY=value text.
    for (const char *name : {"", "abcdefghijklmnop", "../../etc/passwd", "eth0 eth1", "eth0\nMASTER=x"}) {
        // A fresh record for each name, so that each refusal is checked against an empty record.
        KIVOLINKAGGR record{};
        EXPECT_EQ(KIVONetLinkAggrOptSlaveAdd(&record, name), -1) << name;
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER) << name;
        EXPECT_EQ(record.slave_count, 0);
    }
    KIVOLINKAGGR record{};
    EXPECT_EQ(KIVONetLinkAggrOptSlaveAdd(nullptr, "eth0"), -1);
    EXPECT_EQ(KIVONetLinkAggrOptSlaveAdd(&record, nullptr), -1);
    // A negative count is refused as well, just like a null record or a null name; only the last
    // call's error code is checked.
    record.slave_count = -2;
    EXPECT_EQ(KIVONetLinkAggrOptSlaveAdd(&record, "eth0"), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
}

// Each call below fails on its arguments alone, so no interface or file needs to exist.
// "abcdefghijklmnop" has sixteen characters, one more than the fifteen that these tests accept as
// a name.
TEST(NetArguments, BadArgumentsAreRefusedBeforeAnyQuery)
{
    EXPECT_EQ(KIVONetGetInterfaceInfo(nullptr, 8, 0), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(KIVONetGetInterfaceInfo(nullptr, 8, 4), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(KIVONetGetInterfaceInfo(nullptr, -1, 1), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);

    EXPECT_EQ(KIVONetGetMTUSetting("abcdefghijklmnop"), -1);
    EXPECT_EQ(KIVONetGetMTUSetting(nullptr), -1);
    KIVOETHINFO info{};
    EXPECT_EQ(KIVONetGetEthInfo(&info, "abcdefghijklmnop"), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(KIVONetGetEthInfo(nullptr, "eth0"), -1);
    EXPECT_EQ(KIVONetSetMTUEth("1500", "abcdefghijklmnop"), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    // MTU texts must be decimal digits only, so "15x" and the trailing blank in "9000 " are both
    // refused.
    EXPECT_EQ(KIVONetSetMTUEth("15x", "eth0"), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(KIVONetSetMTUValue(nullptr, "eth0"), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(KIVONetSetMTUValue("9000 ", "eth0"), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    // The value is fine, but "eth0/.." holds a slash and so is no interface name.
    EXPECT_EQ(KIVONetSetMTUValue("9000", "eth0/.."), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    // The value and the "<if>_mtu" key land in the settings file: no quotes, line feeds or long names.
    EXPECT_EQ(KIVONetConfSetMTUValue("1500\"\nadmin=\"x", "eth0"), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    // "ethernet0" is refused even though it has only letters and a digit and is under fifteen
    // characters.
    EXPECT_EQ(KIVONetConfSetMTUValue("1500", "ethernet0"), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);

    KIVOLINKAGGR record{};
    EXPECT_EQ(KIVONetLinkAggrGet(nullptr, &record), -1);
    EXPECT_EQ(KIVONetLinkAggrGet("../x", &record), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(KIVONetLinkAggrSet(nullptr), -1);
    EXPECT_EQ(KIVONetLinkAggrSet(&record), -1);  // empty name
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    std::snprintf(record.name, sizeof(record.name), "bond0");
    // Mode 4 is refused even once the name is valid.
    record.mode = 4;
    EXPECT_EQ(KIVONetLinkAggrSet(&record), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    record.mode = 1;
    // Nine slaves are set directly, since KIVONetLinkAggrOptSlaveAdd would refuse a ninth;
    // KIVONetLinkAggrSet must refuse the count itself.
    record.slave_count = 9;
    EXPECT_EQ(KIVONetLinkAggrSet(&record), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
}

}  // namespace
