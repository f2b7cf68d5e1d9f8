// The service and network setting steps one by one: the FTP passive port range, the code
// pages, the MTU keys, the bonding mode and the FTP block list.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run.h"
#include "sandbox_fixture.h"

namespace {

using SandboxedTest = storalis::test::SandboxFixture;

// The configuration file that every step in this file reads and rewrites inside the sandbox.
constexpr const char *kInfo = "/etc/kivoinfo.conf";

class ServiceSettingsTest : public SandboxedTest {
protected:
    // Runs step in the sandbox; its result (99 when it did not run).
    int Run(int (*step)())
    {
        const storalis::test::RunResult run = sb().call([step] { return step() + 1; });
        // A run ended by a signal fails the test, and the failure message prints the whole run.
        EXPECT_FALSE(run.signalled) << run;
        return run.status - 1;
    }
};

// The info file as written before the step, and the exact file content expected after it.
struct PortCase {
    std::string info;
    std::string expected;
};

class PortRange : public ServiceSettingsTest, public ::testing::WithParamInterface<PortCase> {};

// In the second case the step lowers the high port: the range 55536 to 55664 holds 129 ports, and
// 55663 - 55536 + 1 = 128. The first case already holds 128 ports and stays as it is. With no low
// key the range starts at 0, so 0 to 127 gives 128 ports.
TEST_P(PortRange, KeepsAtMost128PortsFromTheLowEnd)
{
    sb().write(kInfo, GetParam().info);
    EXPECT_EQ(Run(UpdateFTPPassivePortRange), 0);
    EXPECT_EQ(sb().read(kInfo), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PortRange,
    ::testing::Values(PortCase{"ftplowport=\"55536\"\nftphighport=\"55663\"\n", "ftplowport=\"55536\"\nftphighport=\"55663\"\n"},
                      PortCase{"ftplowport=\"55536\"\nftphighport=\"55664\"\n", "ftplowport=\"55536\"\nftphighport=\"55663\"\n"},
                      PortCase{"ftphighport=\"1200\"\n", "ftphighport=\"127\"\n"}));

struct CodePageCase {
    std::string old;  // "" = no key
    std::string language;
};

class CodePages : public ServiceSettingsTest, public ::testing::WithParamInterface<CodePageCase> {};

TEST_P(CodePages, NumberBecomesLanguage)
{
    // With no old value, another key is written, so the file exists but holds no codepage key.
    sb().write(kInfo, GetParam().old.empty() ? "x=\"1\"\n" : "codepage=\"" + GetParam().old + "\"\n");
    // The step's return value is ignored; only the rewritten file is checked.
    sb().call([] {
        UpdateCodePage("codepage");
        return 0;
    });
    const std::string info = sb().read(kInfo);
    // A search rather than an equality check, so other keys in the file do not matter.
    EXPECT_NE(info.find("codepage=\"" + GetParam().language + "\"\n"), std::string::npos) << info;
}

// The last four cases are 850, 1252, no key and an unknown number, and all of them end as "enu".
INSTANTIATE_TEST_SUITE_P(Pages, CodePages,
                         ::testing::Values(CodePageCase{"852", "plk"}, CodePageCase{"866", "rus"},
                                           CodePageCase{"932", "jpn"}, CodePageCase{"936", "chs"},
                                           CodePageCase{"949", "krn"}, CodePageCase{"950", "cht"},
                                           CodePageCase{"1254", "trk"}, CodePageCase{"850", "enu"},
                                           CodePageCase{"1252", "enu"}, CodePageCase{"", "enu"},
                                           CodePageCase{"12345678", "enu"}));

struct MtuCase {
    std::string mtu;       // MTUValue before ("" = no key)
    std::string eth0;      // eth0_mtu afterwards ("" = none)
};

class MtuValue : public ServiceSettingsTest, public ::testing::WithParamInterface<MtuCase> {};

// The two steps run in order: the rewrite changes the value (9000 becomes 8000, 4074 becomes 4000,
// 1500 stays), and the move renames the key.
TEST_P(MtuValue, RewrittenThenMovedToEth0)
{
    sb().write(kInfo, GetParam().mtu.empty() ? "x=\"1\"\n" : "MTUValue=\"" + GetParam().mtu + "\"\n");
    EXPECT_EQ(Run(UPDTRewriteMtuValue), 0);
    EXPECT_EQ(Run(UPDTMoveMtuValueToEth0), 0);
    // The whole file is compared, so no MTUValue line may remain; with no key at all the file
    // stays exactly as it was written.
    const std::string expected = GetParam().eth0.empty() ? "x=\"1\"\n" : "eth0_mtu=\"" + GetParam().eth0 + "\"\n";
    EXPECT_EQ(sb().read(kInfo), expected);
}

INSTANTIATE_TEST_SUITE_P(Values, MtuValue,
                         ::testing::Values(MtuCase{"9000", "8000"}, MtuCase{"4074", "4000"}, MtuCase{"1500", "1500"},
                                           MtuCase{"", ""}));

TEST_F(ServiceSettingsTest, Bond0MtuFollowsEth0)
{
    sb().write(kInfo, "eth0_mtu=\"4000\"\n");
    EXPECT_EQ(Run(UPDTCopyEth0MtuToBond0), 0);
    // The bond0 line is added after the eth0 line, and the eth0 line is kept.
    EXPECT_EQ(sb().read(kInfo), "eth0_mtu=\"4000\"\nbond0_mtu=\"4000\"\n");
}

class BondMode : public ServiceSettingsTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BondMode, OtherThanAdaptiveLoadBalancingIsLeftAlone)
{
    // The bond gets two members, so only the mode file differs between the cases.
    sb().write("/sys/class/net/bond0/bonding/slaves", "eth0 eth1\n");
    sb().write("/sys/class/net/bond0/bonding/mode", GetParam());
    sb().fake_tool("/etc/rc.network");
    EXPECT_EQ(Run(UPDTRemoveAdaptiveLoadBalancing), 0);
    EXPECT_TRUE(sb().tool_calls("/etc/rc.network").empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, BondMode, ::testing::Values("802.3ad 4\n", "active-backup 1\n"));

TEST_F(ServiceSettingsTest, WriteOnlyShareThatCannotBeReadIsLeftAlone)
{
    // No smb.conf exists, so the step fails with -1, logs the failed open and does not create the
    // file.
    EXPECT_EQ(Run(ConvertFTPWriteOnly), -1);
    EXPECT_FALSE(sb().exists("/usr/kivo/etc/smb.conf"));
    EXPECT_TRUE(logged_containing("Failed to open /usr/kivo/etc/smb.conf")) << all_messages();
}

// One address of the block list cannot reach the auto-block list: the others do, and
// hosts.deny keeps all three.
TEST_F(ServiceSettingsTest, FtpBlockListStaysUnlessEveryAddressMoved)
{
    // The second address carries a leading zero and is the only one the log shows failing.
    const std::string deny = "ftpd: 10.0.0.7\nftpd: 010.0.0.8\nftpd: 192.168.1.30\n";
    sb().write(kInfo, "ftpipautodeny=\"no\"\n");
    sb().write("/etc/hosts.deny", deny);
    EXPECT_EQ(Run(AutoBlockConvertFTPBlockIP), 0);
    EXPECT_EQ(sb().read("/etc/hosts.deny"), deny);
    // The auto-block file is checked only by its length.
    EXPECT_EQ(sb().read("/etc/kivoIPs.deny").size(), 16u);
    // The ftpipautodeny key is removed even though one address failed.
    EXPECT_EQ(sb().read(kInfo), "");
    EXPECT_TRUE(logged_containing("KIVOAutoBlockIPAdd() failed!! szIP=[010.0.0.8], kivoerr=[0x1000]"))
        << all_messages();
}

TEST_F(ServiceSettingsTest, EmptyFtpBlockListChangesNothing)
{
    // This hosts.deny has a comment line and a non-ftpd entry, but no ftpd entries.
    sb().write(kInfo, "ftpipautodeny=\"yes\"\n");
    sb().write("/etc/hosts.deny", "# nothing blocked\nsshd: host.example.com\n");
    EXPECT_EQ(Run(AutoBlockConvertFTPBlockIP), 0);
    // With no ftpd entries, the info file is left as it was and no auto-block file is created.
    EXPECT_EQ(sb().read(kInfo), "ftpipautodeny=\"yes\"\n");
    EXPECT_FALSE(sb().exists("/etc/kivoIPs.deny"));
}

}  // namespace
