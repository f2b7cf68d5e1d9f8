// The policy in /etc/kivoinfo.conf and the FTP server's reload.
#include "autoblock_fixture.h"

namespace {

using namespace autoblock_test;

using AutoBlockConf = AutoBlockTest;

TEST_F(AutoBlockConf, MissingKeysReadAsZeroAndNotifyOnlyForYes)
{
    sb().write(kInfo, "autoblock_attempts=\"6\"\nautoblock_notify=\"YES\"\n");
    in_sandbox([] {
        // The fields start at -1 so a field the call left unset would show. attempts reads 6 and
        // the two missing keys read 0. notify reads 0 because "YES" in capitals is not "yes".
        KIVOAUTOBLOCKCONF conf{-1, -1, -1, -1};
        ASSERT_EQ(KIVOAutoBlockConfGet(&conf), 0);
        EXPECT_EQ(conf.attempts, 6);
        EXPECT_EQ(conf.attemptMin, 0);
        EXPECT_EQ(conf.expireDay, 0);
        EXPECT_EQ(conf.notify, 0);
        // A null pointer fails with -1.
        EXPECT_EQ(KIVOAutoBlockConfGet(nullptr), -1);
    });
}

TEST_F(AutoBlockConf, ChangedKeysAreWrittenAndTheFtpServerReloads)
{
    in_sandbox([] {
        // The fields are attempts, attempt minutes, expire days and notify. The keys are written
        // after hostname in that order, with notify as lowercase "yes". pidof ftpd finds two pids,
        // and both get HUP.
        const KIVOAUTOBLOCKCONF conf{3, 10, 0, 1};
        ASSERT_EQ(KIVOAutoBlockConfSet(&conf), 0);
    });
    EXPECT_EQ(sb().read(kInfo), "hostname=\"box\"\nautoblock_attempts=\"3\"\nautoblock_attempt_min=\"10\"\n"
                                "autoblock_expriedday=\"0\"\nautoblock_notify=\"yes\"\n");
    EXPECT_EQ(sb().tool_calls("/bin/pidof"), (std::vector<std::vector<std::string>>{{"ftpd"}}));
    EXPECT_EQ(sb().tool_calls("/bin/kill"), (std::vector<std::vector<std::string>>{{"-HUP", "321", "654"}}));
}

TEST_F(AutoBlockConf, SameValuesChangeNoKey)
{
    const std::string before = sb().read(kInfo);
    in_sandbox([] {
        // These values equal the starting policy, so the file stays byte for byte as before.
        const KIVOAUTOBLOCKCONF conf{3, 5, 0, 0};
        ASSERT_EQ(KIVOAutoBlockConfSet(&conf), 0);
    });
    EXPECT_EQ(sb().read(kInfo), before);
}

TEST_F(AutoBlockConf, NoFtpServerToReloadIsLogged)
{
    // pidof exits 1 with no output, so kill gets -HUP with no pid and exits 2. The hup call then
    // returns -1 and logs the failure.
    sb().fake_tool("/bin/pidof", storalis::test::tool_answer("", 1));
    sb().fake_tool("/bin/kill", storalis::test::tool_answer("", 2));
    in_sandbox([] { EXPECT_EQ(KIVOAutoBlockServicesHup(), -1); });
    EXPECT_EQ(sb().tool_calls("/bin/kill"), (std::vector<std::vector<std::string>>{{"-HUP"}}));
    EXPECT_TRUE(logged_around("auto_block_services_hup.cpp:", " Failed to hup ftpd")) << all_messages();
}

TEST_F(AutoBlockConf, UnreadablePolicyFailsTheSet)
{
    // Without kivoinfo.conf, both the policy set and adding a blocked IP fail. Neither the info
    // file nor the block list is created, and the failed read of the old policy is logged.
    sb().remove(kInfo);
    in_sandbox([] {
        const KIVOAUTOBLOCKCONF conf{5, 10, 0, 0};
        EXPECT_EQ(KIVOAutoBlockConfSet(&conf), -1);
        EXPECT_EQ(KIVOAutoBlockIPAdd("10.0.0.1"), -1);
    });
    EXPECT_FALSE(sb().exists(kInfo));
    EXPECT_FALSE(sb().exists(kList));
    EXPECT_TRUE(logged_containing("Fail to get original auto block configuration from /etc/kivoinfo.conf"));
}

} // namespace
