// The gate table: which migration steps an old build number makes due.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "run/run.h"

namespace {

struct GateCase {
    const char *name;
    // A pointer to the flag's member, so one test body can check any flag of the table.
    int UPDT_DUE_FLAGS::*flag;
    // The highest build at which the flag is still due; one build more must clear it.
    int lastDueBuild;
};

class GateTest : public ::testing::TestWithParam<GateCase> {};

UPDT_DUE_FLAGS Evaluate(int build, int usbConfExists = 0, int bond0Only = 0)
{
    UPDT_DUE_FLAGS due {};
    UPDTSetDueFlags(&due, build, usbConfExists, bond0Only);
    return due;
}

TEST_P(GateTest, DueUpToItsBuildOnly)
{
    const GateCase &c = GetParam();
    // Build 1, the oldest, must make every flag in the list due.
    EXPECT_EQ(Evaluate(1).*c.flag, 1) << c.name;
    EXPECT_EQ(Evaluate(c.lastDueBuild).*c.flag, 1) << c.name;
    EXPECT_EQ(Evaluate(c.lastDueBuild + 1).*c.flag, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    BuildNumbers, GateTest,
    ::testing::Values(GateCase{"rc.atalk", &UPDT_DUE_FLAGS::rmRcAtalk, 107},
                      GateCase{"papd.conf", &UPDT_DUE_FLAGS::rmPapdConf, 210},
                      GateCase{"ftp user", &UPDT_DUE_FLAGS::ftpUserGroup, 229},
                      GateCase{"profile", &UPDT_DUE_FLAGS::rmProfile, 250},
                      GateCase{"jumbo frame", &UPDT_DUE_FLAGS::rmJumboFrame, 251},
                      GateCase{"MTUValue rewrite", &UPDT_DUE_FLAGS::mtuValueRewrite, 308},
                      GateCase{"rsyncd.conf", &UPDT_DUE_FLAGS::rsyncdConf, 483},
                      GateCase{"MTUValue to eth0", &UPDT_DUE_FLAGS::mtuValueToEth0, 547},
                      GateCase{"rsyncd secrets", &UPDT_DUE_FLAGS::rsyncdSecrets, 552},
                      GateCase{"smmsp", &UPDT_DUE_FLAGS::smmspGroup, 555},
                      GateCase{"ftp ports", &UPDT_DUE_FLAGS::ftpPassivePortRange, 659},
                      GateCase{"usb backup", &UPDT_DUE_FLAGS::usbBackup, 681},
                      GateCase{"photo permissions", &UPDT_DUE_FLAGS::photoPermissions, 702},
                      GateCase{"user home", &UPDT_DUE_FLAGS::userHome, 770},
                      GateCase{"kivouser.conf", &UPDT_DUE_FLAGS::userConf, 770},
                      GateCase{"net backup", &UPDT_DUE_FLAGS::netBackup, 770},
                      GateCase{"mail accounts", &UPDT_DUE_FLAGS::mailAccounts, 775},
                      GateCase{"code pages", &UPDT_DUE_FLAGS::codePages, 807},
                      GateCase{"ftp write only", &UPDT_DUE_FLAGS::ftpWriteOnly, 867},
                      GateCase{"drop media db", &UPDT_DUE_FLAGS::dropMediaDb, 867},
                      GateCase{"dump databases", &UPDT_DUE_FLAGS::dumpDatabases, 882},
                      GateCase{"alb", &UPDT_DUE_FLAGS::removeAlb, 886},
                      GateCase{"auto-block", &UPDT_DUE_FLAGS::ftpBlockToAutoBlock, 886},
                      GateCase{"squeeze center", &UPDT_DUE_FLAGS::squeezeCenter, 887},
                      GateCase{"eventtest", &UPDT_DUE_FLAGS::removeEventTest, 902}));

TEST(GateTest, Build770AgainstBuild771)
{
    const UPDT_DUE_FLAGS at770 = Evaluate(770);
    EXPECT_EQ(at770.userHome + at770.userConf + at770.netBackup, 3);
    const UPDT_DUE_FLAGS at771 = Evaluate(771);
    EXPECT_EQ(at771.userHome + at771.userConf + at771.netBackup, 0);
    // Mail accounts stay due up to 775, so build 771 drops the 770 gates but not this one.
    EXPECT_EQ(at771.mailAccounts, 1);
}

struct PhotoCase {
    int build;
    int bits;
};

class PhotoGateTest : public ::testing::TestWithParam<PhotoCase> {};

TEST_P(PhotoGateTest, BitsFollowTheirRanges)
{
    // photoDb is a bit set: 401 to 424 set both bits, 425 to 481 only the second, 400 and 482
    // neither.
    EXPECT_EQ(Evaluate(GetParam().build).photoDb, GetParam().bits) << GetParam().build;
}

INSTANTIATE_TEST_SUITE_P(Builds, PhotoGateTest,
                         ::testing::Values(PhotoCase{400, 0}, PhotoCase{401, UPDT_PHOTO_BIT1 | UPDT_PHOTO_BIT2},
                                           PhotoCase{424, UPDT_PHOTO_BIT1 | UPDT_PHOTO_BIT2},
                                           PhotoCase{425, UPDT_PHOTO_BIT2}, PhotoCase{481, UPDT_PHOTO_BIT2},
                                           PhotoCase{482, 0}));

TEST(PhotoGateTest, Build400StillDropsAndDumps)
{
    // The photo bits stop below 401, while the media database drop (up to 867) and the dumps (up
    // to 882) still apply at 400.
    const UPDT_DUE_FLAGS due = Evaluate(400);
    EXPECT_EQ(due.photoDb, 0);
    EXPECT_EQ(due.dropMediaDb, 1);
    EXPECT_EQ(due.dumpDatabases, 1);
}

TEST(GateTest, UsbBackupOnlyWithoutLocalBackupConf)
{
    // At build 681, a value of 1 for usbConfExists means a local backup configuration exists
    // already, and the flag stays off.
    EXPECT_EQ(Evaluate(681, 0).usbBackup, 1);
    EXPECT_EQ(Evaluate(681, 1).usbBackup, 0);
}

TEST(GateTest, Bond0MtuNeedsBond0OnlyAndBuild)
{
    // bond0Mtu needs both bond0Only and a build no later than 865.
    EXPECT_EQ(Evaluate(865, 0, 1).bond0Mtu, 1);
    EXPECT_EQ(Evaluate(866, 0, 1).bond0Mtu, 0);
    EXPECT_EQ(Evaluate(865, 0, 0).bond0Mtu, 0);
}

TEST(GateTest, RecentBuildMakesNothingDue)
{
    // 903 is one past the last gate, 902; even with bond0Only set, the table is expected to
    // compare equal byte for byte to a zeroed one.
    const UPDT_DUE_FLAGS due = Evaluate(903, 0, 1);
    const UPDT_DUE_FLAGS none {};
    EXPECT_EQ(memcmp(&due, &none, sizeof(due)), 0);
}

TEST(GateTest, AnalysisGatesAreNotSetHere)
{
    const UPDT_DUE_FLAGS due = Evaluate(1);
    // These two flags are left to other code; the gate table does not set them even at build 1.
    EXPECT_EQ(due.fisRecovery, 0);
    EXPECT_EQ(due.savedConfig, 0);
}

TEST(GateTest, FlagsAreNeverCleared)
{
    UPDT_DUE_FLAGS due {};
    // The second call, at a build past every gate, must leave flags set by the first; each call
    // only sets flags.
    UPDTSetDueFlags(&due, 100, 0, 0);
    UPDTSetDueFlags(&due, 950, 0, 0);
    EXPECT_EQ(due.rmRcAtalk, 1);
}

}  // namespace
