// The package analysis: every refusal, the "/writeable" rule and the flags it sets.
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "sandbox_fixture.h"
#include "analysis/analysis.h"
#include "run/run.h"

namespace {

using storalis::test::FakeTool;
using storalis::test::ToolReply;
using SandboxedTest = storalis::test::SandboxFixture;

// Package work directory written into the driver state; the package VERSION file lives inside it.
constexpr const char *kWorkDir = "/volume1/upd@te";
constexpr const char *kPackageVersion = "/volume1/upd@te/VERSION";

// Builds key="value" lines in the given order, each ending with a newline; values are not escaped.
std::string KeyValues(std::initializer_list<std::pair<std::string, std::string>> pairs)
{
    std::string text;
    for (const auto &[key, value] : pairs) {
        text += key + "=\"" + value + "\"\n";
    }
    return text;
}

// The four version keys of a release file, in the order major, minor, phase, build.
std::string Release(const std::string &major, const std::string &minor, const std::string &phase,
                    const std::string &build)
{
    return KeyValues({{"majorversion", major}, {"minorversion", minor}, {"buildphase", phase}, {"buildnumber", build}});
}

// What the analysis left behind in the run state.
struct Outcome {
    // The defaults of -100 and -1 differ from any real result, so a report that failed to parse
    // shows up as a mismatch.
    int code = -100;
    UPDT_DUE_FLAGS due {};
    int mtdBuffer = -1;
};

class AnalysisTest : public SandboxedTest {
protected:
    // The default state is an accepted upgrade. The running and package platform ids match, the
    // running release 2.3.GM.400 is older than the package's 2.4.RC1.500, and get_key_value
    // answers "no". Partition 1 has 4000000 sectors, far more than the 10240 extract size needs.
    void SetUp() override
    {
        SandboxedTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        sb().write("/etc.defaults/kivoinfo.conf", KeyValues({{"unique", "kivotech_arm_x7k2_1hd"}}));
        sb().write("/etc/kivoinfo.conf", KeyValues({{"defaultfs", "ext3"}}));
        sb().write("/etc.defaults/VERSION", Release("2", "3", "GM", "400"));
        sb().write(kPackageVersion, KeyValues({{"unique", "kivotech_arm_x7k2_1hd"}}) +
                                        Release("2", "4", "RC1", "500") + KeyValues({{"extractsize", "10240"}}));
        sb().fake_tool("/bin/get_key_value", FakeTool{ToolReply{"no\n", "", 0}, {}, ""});
        sb().fake_tool("/sbin/sfdisk", FakeTool{ToolReply{"63 4000000 83\n", "", 0}, {}, ""});
    }

    // Runs ErrUPDTIAnalyze_WholeSystem in the sandbox after setting the work directory and the
    // junior and noInitrd flags in the driver state. It then sends back the code, mtdBuffer and
    // every due flag as one space-separated report. The flags are walked as consecutive ints,
    // which works only while UPDT_DUE_FLAGS consists of int fields.
    Outcome Analyze(bool junior = false, bool initrd = true)
    {
        Outcome outcome;
        const storalis::test::RunResult run = sb().call([&] {
            // snprintf keeps the path within workDir and always terminates it.
            snprintf(UPDTDriverState()->workDir, sizeof(UPDTDriverState()->workDir), "%s", kWorkDir);
            UPDTDriverState()->junior = junior ? 1 : 0;
            // noInitrd is stored inverted: initrd true clears it.
            UPDTDriverState()->noInitrd = initrd ? 0 : 1;
            UPDT_FINDINGS findings{};
            const int code = ErrUPDTIAnalyze_WholeSystem(&findings);
            std::string flags;
            for (size_t i = 0; i < sizeof(UPDT_DUE_FLAGS) / sizeof(int); ++i) {
                flags += std::to_string(reinterpret_cast<const int *>(&findings.due)[i]) + " ";
            }
            storalis::test::Sandbox::report(std::to_string(code) + " " + std::to_string(findings.mtdBuffer) + " " + flags);
            return 0;
        });
        EXPECT_TRUE(run.ok()) << run;
        // Read back in the order written: code, mtdBuffer, then the flags.
        std::istringstream in(run.report);
        in >> outcome.code >> outcome.mtdBuffer;
        for (size_t i = 0; i < sizeof(UPDT_DUE_FLAGS) / sizeof(int); ++i) {
            in >> reinterpret_cast<int *>(&outcome.due)[i];
        }
        return outcome;
    }

    void Package(const std::string &text) { sb().write(kPackageVersion, text); }
    // Writes a package with the given id and release and an extract size that defaults to 10240.
    void Package(const std::string &unique, const std::string &release, const std::string &extract = "10240")
    {
        Package(KeyValues({{"unique", unique}}) + release + KeyValues({{"extractsize", extract}}));
    }
};

// An unset optional keeps the file written by SetUp; package replaces the whole package VERSION
// file.
struct RefusalCase {
    const char *name;
    std::optional<std::string> runningInfo;     // /etc.defaults/kivoinfo.conf
    std::optional<std::string> runningVersion;  // /etc.defaults/VERSION
    std::optional<std::string> package;         // package VERSION
    int code;
    const char *message;  // logged text after the "function(line): " or "updater:line " part, or null
};

class RefusalTest : public AnalysisTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusesWithCodeAndMessage)
{
    const RefusalCase &c = GetParam();
    if (c.runningInfo) {
        sb().write("/etc.defaults/kivoinfo.conf", *c.runningInfo);
    }
    if (c.runningVersion) {
        sb().write("/etc.defaults/VERSION", *c.runningVersion);
    }
    if (c.package) {
        Package(*c.package);
    }
    const Outcome outcome = Analyze();
    EXPECT_EQ(outcome.code, c.code);
    if (c.message != nullptr) {
        // The message may appear in either of the two logging forms, so both are tried.
        EXPECT_TRUE(logged_around("ErrUPDTIAnalyze_WholeSystem(", std::string("): ") + c.message) ||
                    logged_around("updater:", std::string(" ") + c.message))
            << all_messages();
    }
    // A refused package changes nothing and logs no upgrade line.
    EXPECT_FALSE(sb().exists(UPDT_LOG_FILE));
    // Only two due flags are sampled here, and both must stay 0.
    EXPECT_EQ(outcome.due.rmRcAtalk + outcome.due.removeEventTest, 0);
}

// Parts for building package files: the platform id, the new release 2.4.RC1.500 and the extract
// size.
const std::string kId = KeyValues({{"unique", "kivotech_arm_x7k2_1hd"}});
const std::string kNew = Release("2", "4", "RC1", "500");
const std::string kExtract = KeyValues({{"extractsize", "10240"}});

// Codes by cause, as the cases show: 7 for an unreadable or incomplete package file, 8 for a
// missing running id, 12 for mismatched ids, 6 for a bad running release, 9 for a missing package
// id, 13 for major version 1 on either side, and 10 for a package build that is not newer.
// Over-long values are refused like missing ones, and a build or major that parses to 0, including
// non-numeric text, is refused too. Ids that differ within their first 32 characters do not match.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusalTest,
    ::testing::Values(
        RefusalCase{"empty_version", {}, {}, "", 7, "the file [/volume1/upd@te/VERSION]"},
        RefusalCase{"no_running_id", KeyValues({{"other", "1"}}), {}, {}, 8, nullptr},
        RefusalCase{"empty_running_id", KeyValues({{"unique", ""}}), {}, {}, 12,
                    "szOrgCompany = [], szNewCompany=[kivotech_arm_x7k2_1hd]"},
        RefusalCase{"no_running_major", {}, KeyValues({{"minorversion", "3"}}), {}, 6, "fail to read major version"},
        RefusalCase{"no_running_minor", {}, KeyValues({{"majorversion", "2"}}), {}, 6, "fail to read minor version"},
        RefusalCase{"no_running_phase", {}, KeyValues({{"majorversion", "2"}, {"minorversion", "3"}}), {}, 6,
                    "fail to read buildphase"},
        RefusalCase{"no_running_build", {}, KeyValues({{"majorversion", "2"}, {"minorversion", "3"}, {"buildphase", "GM"}}),
                    {}, 6, "fail to read buildnumber"},
        RefusalCase{"over_long_running_build", {}, Release("2", "3", "GM", "123456789"), {}, 6,
                    "fail to read buildnumber"},
        RefusalCase{"over_long_running_major", {}, Release("12345", "3", "GM", "400"), {}, 6,
                    "fail to read major version"},
        RefusalCase{"non_numeric_running_build", {}, Release("2", "3", "GM", "abc"), {}, 6,
                    "buildnumber or major version == 0"},
        RefusalCase{"zero_running_major", {}, Release("0", "3", "GM", "400"), {}, 6, "buildnumber or major version == 0"},
        RefusalCase{"no_package_id", {}, {}, kNew + kExtract, 9, nullptr},
        RefusalCase{"over_long_phase", {}, {}, kId + Release("2", "4", std::string(17, 'p'), "500") + kExtract, 7,
                    "fail to read new build phase"},
        RefusalCase{"no_package_major", {}, {}, kId + KeyValues({{"minorversion", "4"}}), 7,
                    "fail to read new major version"},
        RefusalCase{"no_package_build", {}, {}, kId + KeyValues({{"majorversion", "2"}, {"minorversion", "4"}, {"buildphase", "RC1"}}),
                    7, "fail to read new build number"},
        RefusalCase{"no_extract_size", {}, {}, kId + kNew, 7, "fail to get patch size"},
        RefusalCase{"over_long_extract_size", {}, {}, kId + kNew + KeyValues({{"extractsize", std::string(130, '1')}}), 7,
                    "fail to get patch size"},
        RefusalCase{"non_numeric_package_build", {}, {}, kId + Release("2", "4", "RC1", "five") + kExtract, 7,
                    "buildnumber or major version == 0"},
        RefusalCase{"running_major_1", {}, Release("1", "3", "GM", "400"), {}, 13, "orgMajorVersion=1"},
        RefusalCase{"package_major_1", {}, {}, kId + Release("1", "4", "RC1", "500") + kExtract, 13,
                    "orgMajorVersion=2"},
        RefusalCase{"same_build", {}, {}, kId + Release("2", "4", "RC1", "400") + kExtract, 10,
                    "orgBuildNumber = 400, newBuildNumber=400"},
        RefusalCase{"older_build", {}, {}, kId + Release("2", "4", "RC1", "399") + kExtract, 10,
                    "orgBuildNumber = 400, newBuildNumber=399"},
        RefusalCase{"other_platform", {}, {}, KeyValues({{"unique", "kivotech_ppc_x5_1hd"}}) + kNew + kExtract, 12,
                    "szOrgCompany = [kivotech_arm_x7k2_1hd], szNewCompany=[kivotech_ppc_x5_1hd]"},
        RefusalCase{"ids_differ_within_32", KeyValues({{"unique", std::string(31, 'a') + "b"}}), {},
                    KeyValues({{"unique", std::string(31, 'a') + "c"}}) + kNew + kExtract, 12, nullptr}),
    [](const ::testing::TestParamInfo<RefusalCase> &param) { return std::string(param.param.name); });

// The package VERSION file is refused with 7 when it is missing, when it is a directory, and when
// its mode of 0044 gives the owner no read permission.
TEST_F(AnalysisTest, VersionThatIsNoReadableFileIsRefused)
{
    sb().remove(kPackageVersion);
    EXPECT_EQ(Analyze().code, 7);
    sb().mkdir(kPackageVersion);
    EXPECT_EQ(Analyze().code, 7);
    sb().remove(kPackageVersion);
    Package(kId + kNew + kExtract);
    sb().chmod(kPackageVersion, 0044);
    EXPECT_EQ(Analyze().code, 7);
}

// The log line shows both releases as major.minor.phase.build. With running build 400 and initrd
// present, dropMediaDb is due, photoDb is not, and mtdBuffer is 1.
TEST_F(AnalysisTest, AcceptedPackageLogsUpgradeLine)
{
    const Outcome outcome = Analyze();
    EXPECT_EQ(outcome.code, 0);
    const std::string log = sb().read(UPDT_LOG_FILE);
    EXPECT_NE(log.find("\tUpgrade from version 2.3.GM.400 to version 2.4.RC1.500\n"), std::string::npos) << log;
    EXPECT_EQ(outcome.due.dropMediaDb, 1);
    EXPECT_EQ(outcome.due.photoDb, 0);
    EXPECT_EQ(outcome.mtdBuffer, 1);
}

// Ids are compared without regard to case and only on their first 32 characters, so tails that
// differ after 32 'k's are ignored.
TEST_F(AnalysisTest, PlatformIdsMatchIgnoringCaseAndBeyond32Characters)
{
    Package("KIVOTECH_ARM_X7K2_1HD", kNew);
    EXPECT_EQ(Analyze().code, 0);
    sb().write("/etc.defaults/kivoinfo.conf", KeyValues({{"unique", std::string(32, 'k') + "_old_tail"}}));
    Package(std::string(32, 'K') + "_new_and_longer_tail", kNew);
    EXPECT_EQ(Analyze().code, 0);
}

// With noInitrd set, no due flag is set and mtdBuffer is 0, even coming from the old build 100.
TEST_F(AnalysisTest, WithoutInitrdNoBuildGateIsDue)
{
    sb().write("/etc.defaults/VERSION", Release("2", "3", "GM", "100"));
    const Outcome outcome = Analyze(false, false);
    EXPECT_EQ(outcome.code, 0);
    const UPDT_DUE_FLAGS none {};
    EXPECT_EQ(memcmp(&outcome.due, &none, sizeof(none)), 0);
    EXPECT_EQ(outcome.mtdBuffer, 0);
}

// Boundary of the mtdBuffer rule with initrd present: running build 350 gives 0 and 351 gives 1.
TEST_F(AnalysisTest, MtdBufferFlagClearedUpTo350)
{
    sb().write("/etc.defaults/VERSION", Release("2", "3", "GM", "350"));
    EXPECT_EQ(Analyze().mtdBuffer, 0);
    sb().write("/etc.defaults/VERSION", Release("2", "3", "GM", "351"));
    EXPECT_EQ(Analyze().mtdBuffer, 1);
}

struct FisCase {
    const char *name;
    std::string build;
    bool junior;
    std::string id;
    int due;
};

class FisRecoveryGateTest : public AnalysisTest, public ::testing::WithParamInterface<FisCase> {};

// fisRecovery is due only for a junior system with running build 284 and the id of the "due" case,
// matched in any case; an id lacking only the '+' is not enough. Analyze runs without initrd here.
TEST_P(FisRecoveryGateTest, OnlyJuniorX7K2PlusAt284)
{
    const FisCase &c = GetParam();
    sb().write("/etc.defaults/kivoinfo.conf", KeyValues({{"unique", c.id}}));
    sb().write("/etc.defaults/VERSION", Release("2", "3", "GM", c.build));
    Package(c.id, kNew);
    const Outcome outcome = Analyze(c.junior, false);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.due.fisRecovery, c.due);
}

INSTANTIATE_TEST_SUITE_P(
    Systems, FisRecoveryGateTest,
    ::testing::Values(FisCase{"due", "284", true, "kivotech_powerpc_x7k2+_1hd", 1},
                      FisCase{"due_any_case", "284", true, "KIVOTECH_PowerPC_X7K2+_1HD", 1},
                      FisCase{"not_junior", "284", false, "kivotech_powerpc_x7k2+_1hd", 0},
                      FisCase{"other_build", "285", true, "kivotech_powerpc_x7k2+_1hd", 0},
                      FisCase{"other_id", "284", true, "kivotech_powerpc_x7k2_1hd", 0}),
    [](const ::testing::TestParamInfo<FisCase> &param) { return std::string(param.param.name); });

// Running build 261 on a system that has /writeable, with a package id that matches only when case
// is ignored.
class WriteableRuleTest : public AnalysisTest {
protected:
    void SetUp() override
    {
        AnalysisTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        sb().write("/etc.defaults/kivoinfo.conf", KeyValues({{"unique", "morvale_ixp420_1hd"}}));
        sb().write("/etc.defaults/VERSION", Release("2", "3", "GM", "261"));
        Package("MORVALE_IXP420_1HD", kNew);
        sb().mkdir("/writeable");
    }
};

// savedConfig becomes due, and because the /etc settings file already has defaultfs, that file is
// left unchanged.
TEST_F(WriteableRuleTest, SetsSavedConfigurationAndKeepsDefaultFs)
{
    const Outcome outcome = Analyze(false, false);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.due.savedConfig, 1);
    EXPECT_EQ(sb().read("/etc/kivoinfo.conf"), "defaultfs=\"ext3\"\n");
}

// Build 262 falls outside the rule, and removing /writeable also turns it off; both leave
// savedConfig at 0.
TEST_F(WriteableRuleTest, NotAfterBuild261OrWithoutDirectory)
{
    sb().write("/etc.defaults/VERSION", Release("2", "3", "GM", "262"));
    EXPECT_EQ(Analyze().due.savedConfig, 0);
    sb().write("/etc.defaults/VERSION", Release("2", "3", "GM", "261"));
    sb().remove("/writeable");
    EXPECT_EQ(Analyze().due.savedConfig, 0);
}

// When the /etc copy lacks defaultfs, the analysis logs this and appends the value from the
// /etc.defaults copy. If that copy has none either, it appends reiserfs. Lines already present
// stay ahead of the appended one.
TEST_F(WriteableRuleTest, DefaultFsFromFactoryCopyThenReiserfs)
{
    sb().write("/etc/kivoinfo.conf", KeyValues({{"eth0_mtu", "1500"}}));
    sb().write("/etc.defaults/kivoinfo.conf", KeyValues({{"unique", "morvale_ixp420_1hd"}, {"defaultfs", "ext2"}}));
    EXPECT_EQ(Analyze().code, 0);
    EXPECT_EQ(sb().read("/etc/kivoinfo.conf"), "eth0_mtu=\"1500\"\ndefaultfs=\"ext2\"\n");
    EXPECT_TRUE(logged_around("updater:", "(ErrUPDTIAnalyze_WholeSystem): can not get [defaultfs] in [/etc/kivoinfo.conf]"))
        << all_messages();

    sb().write("/etc/kivoinfo.conf", KeyValues({{"eth0_mtu", "1500"}}));
    sb().write("/etc.defaults/kivoinfo.conf", KeyValues({{"unique", "morvale_ixp420_1hd"}}));
    EXPECT_EQ(Analyze().code, 0);
    EXPECT_EQ(sb().read("/etc/kivoinfo.conf"), "eth0_mtu=\"1500\"\ndefaultfs=\"reiserfs\"\n");
}

// A directory in place of the /etc settings file makes writing defaultfs fail, so the analysis
// logs this and refuses with 22.
TEST_F(WriteableRuleTest, UnwritableSettingsRefuseWith22)
{
    sb().remove("/etc/kivoinfo.conf");
    sb().mkdir("/etc/kivoinfo.conf");
    EXPECT_EQ(Analyze().code, 22);
    EXPECT_TRUE(logged_around("updater:", "(ErrUPDTIAnalyze_WholeSystem): can not set [defaultfs=reiserfs] to /etc/kivoinfo.conf"))
        << all_messages();
}

// A partition 1 of 1000 sectors, or 500 KiB, cannot hold the 10240 KiB extract size. The analysis
// returns 16 and writes an extramsg line for the user into UPDT_MESSAGE_FILE.
TEST_F(AnalysisTest, NoRoomRefusesWith16AndTellsTheUser)
{
    sb().fake_tool("/sbin/sfdisk", FakeTool{ToolReply{"63 1000 83\n", "", 0}, {}, ""});
    EXPECT_EQ(Analyze().code, 16);
    EXPECT_EQ(sb().read(UPDT_MESSAGE_FILE),
              "extramsg=\"System volume is insufficient to extract upgrade patch, please backup all files and restore "
              "to factory default.\"\n");
}

}  // namespace
