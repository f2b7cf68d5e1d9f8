// The analysis through the real program: each refusal ends the run before the kernel is
// touched, with its code in the progress file, the update log and the system log.
#include <functional>

#include "updater_scenario.h"

namespace {

using namespace updater_scenario;

// One refused package per case: the name becomes the test's suffix through the instantiation's
// name generator, given prepares the fixture before run(), and code is the expected exit status,
// which also appears in the progress and log lines.
struct RefusalCase {
    const char *name;
    std::function<void(UpdaterScenario &)> given;
    int code;
    // An empty message skips the system-log check, as the two cases with code 8 and 9 do.
    std::string message;  // the refusal's own system-log line after its "place" prefix
};

class UpdaterRefusal : public UpdaterScenario, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UpdaterRefusal, EndsBeforeTheKernelIsTouched)
{
    const RefusalCase &c = GetParam();
    c.given(*this);
    run();
    const std::string code = std::to_string(c.code);
    EXPECT_EQ(result.status, c.code) << dump();
    // Exactly three progress records are expected, the last being the negated code: code 7 gives
    // "A:0", "A:10", "A:-7". Nothing past the analysis step may be recorded.
    EXPECT_EQ(progress(), (std::vector<std::string>{"A:0", "A:10", "A:-" + code})) << dump();
    EXPECT_TRUE(logged_around("main(", "): fail to analyze, error = " + code)) << dump();
    EXPECT_TRUE(logged("Failed to accomplish the update! (errno = " + code + ")")) << dump();
    // Only the start line and the failure line may reach the update log, so no version line or
    // later step is logged before the refusal.
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"Start of the update...",
                                                     "Failed to accomplish the update! (errno = " + code + ")"}));
    if (!c.message.empty()) {
        // The message is accepted in any of three forms: after the analysis function's own prefix,
        // after "updater:" and a space, or directly after "updater:".
        EXPECT_TRUE(logged_around("ErrUPDTIAnalyze_WholeSystem(", "): " + c.message) ||
                    logged_around("updater:", " " + c.message) || logged_around("updater:", c.message))
            << dump();
    }
    // Neither a flash buffer reservation nor an erase may appear in the journal, which is what
    // "before the kernel is touched" means here.
    EXPECT_FALSE(journal_mentions("mtd-buffer reserve=1")) << dump();
    EXPECT_FALSE(journal_mentions("mtd-erase")) << dump();
}

// Builds the scenario, then overwrites the file at path with text, so the file holds only what
// text gives it.
void WithoutKey(UpdaterScenario &s, const std::string &path, const std::string &text)
{
    s.build();
    s.sb().write(path, text);
}

INSTANTIATE_TEST_SUITE_P(
    Packages, UpdaterRefusal,
    ::testing::Values(
        RefusalCase{"no_version_file", [](UpdaterScenario &s) { s.package.with_version = false; }, 7,
                    "the file [/volume1/upd@te/VERSION]"},
        RefusalCase{"version_is_directory",
                    [](UpdaterScenario &s) {
                        // with_version is cleared so that build() leaves the path free, and a
                        // directory can then take the VERSION file's place.
                        s.package.with_version = false;
                        s.build();
                        s.sb().mkdir("/volume1/upd@te/VERSION");
                    },
                    7, "the file [/volume1/upd@te/VERSION]"},
        RefusalCase{"empty_version", [](UpdaterScenario &s) { s.package.version_file = ""; }, 7,
                    "the file [/volume1/upd@te/VERSION]"},
        RefusalCase{"no_running_platform_id",
                    [](UpdaterScenario &s) {
                        // The running kivoinfo.conf keeps only supportraid and has no unique line,
                        // which gives code 8 with no message of its own.
                        WithoutKey(s, "/etc.defaults/kivoinfo.conf", "supportraid=\"no\"\n");
                    },
                    8, ""},
        RefusalCase{"running_build_not_a_number",
                    [](UpdaterScenario &s) { s.appliance.release.buildnumber = "GM"; }, 6,
                    "buildnumber or major version == 0"},
        RefusalCase{"running_build_too_long",
                    [](UpdaterScenario &s) { s.appliance.release.buildnumber = "123456789"; }, 6,
                    "fail to read buildnumber"},
        RefusalCase{"running_minor_missing",
                    [](UpdaterScenario &s) {
                        // The running VERSION has a major version and a build number but no
                        // minorversion line.
                        WithoutKey(s, "/etc.defaults/VERSION", "majorversion=\"2\"\nbuildnumber=\"400\"\n");
                    },
                    6, "fail to read minor version"},
        RefusalCase{"no_package_platform_id",
                    [](UpdaterScenario &s) {
                        // The package's VERSION lacks the unique line, which gives code 9; the
                        // running side's equivalent gives 8.
                        s.package.version_file =
                            "majorversion=\"2\"\nminorversion=\"3\"\nbuildphase=\"GM\"\nbuildnumber=\"500\"\n";
                    },
                    9, ""},
        RefusalCase{"package_phase_too_long",
                    [](UpdaterScenario &s) { s.package.release.buildphase = std::string(40, 'b'); }, 7,
                    "fail to read new build phase"},
        RefusalCase{"package_without_extract_size",
                    [](UpdaterScenario &s) {
                        // The package has an id but no extract size line, so the size lookup fails
                        // with code 7 before any room check.
                        s.package.version_file = "unique=\"kivotech_arm_x7k2_1hd\"\nmajorversion=\"2\"\n"
                                                 "minorversion=\"3\"\nbuildphase=\"GM\"\nbuildnumber=\"500\"\n";
                    },
                    7, "fail to get patch size"},
        RefusalCase{"package_major_zero", [](UpdaterScenario &s) { s.package.release.major = "0"; }, 7,
                    "buildnumber or major version == 0"},
        RefusalCase{"running_major_1", [](UpdaterScenario &s) { s.appliance.release.major = "1"; }, 13,
                    "orgMajorVersion=1"},
        RefusalCase{"same_build", [](UpdaterScenario &s) { s.package.release.buildnumber = "400"; }, 10,
                    "orgBuildNumber = 400, newBuildNumber=400"},
        RefusalCase{"other_platform", [](UpdaterScenario &s) { s.package.unique = "morvale_powerpc_1hd"; }, 12,
                    "szOrgCompany = [kivotech_arm_x7k2_1hd], szNewCompany=[morvale_powerpc_1hd]"},
        RefusalCase{"default_fs_not_writable",
                    [](UpdaterScenario &s) {
                        // Both ids are set to the ixp420 platform at build 261. /writeable exists,
                        // and kivoinfo.conf is replaced by a directory, so defaultfs=reiserfs
                        // cannot be written and the run ends with 22.
                        s.appliance.unique = s.package.unique = "kivotech_ixp420_1hd";
                        s.appliance.release.buildnumber = "261";
                        s.build();
                        s.sb().mkdir("/writeable");
                        s.sb().remove("/etc/kivoinfo.conf");
                        s.sb().mkdir("/etc/kivoinfo.conf");
                    },
                    22, "(ErrUPDTIAnalyze_WholeSystem): can not set [defaultfs=reiserfs] to /etc/kivoinfo.conf"},
        RefusalCase{"no_room", [](UpdaterScenario &s) { s.package.extractsize = "99999999999"; }, 16,
                    "System Partition is not sufficient. (2000000 < 100000010239)"}),
    [](const ::testing::TestParamInfo<RefusalCase> &param) { return std::string(param.param.name); });

// The refusal for lack of room also leaves a message for the user in the file that message()
// reads.
TEST_F(UpdaterScenario, NoRoomTellsTheUser)
{
    package.extractsize = "99999999999";
    run();
    EXPECT_EQ(result.status, 16) << dump();
    EXPECT_EQ(message(), "extramsg=\"System volume is insufficient to extract upgrade patch, please backup all files "
                         "and restore to factory default.\"\n");
}

// running is the appliance's unique id and package is the package's.
struct AcceptCase {
    const char *name;
    std::string running;
    std::string package;
};

class UpdaterPlatformId : public UpdaterScenario, public ::testing::WithParamInterface<AcceptCase> {};

// Both cases end with status 0 and a final "R:0". "case" differs only in letter case. "beyond_32"
// has the same 32 letters apart from case and differs only after them, and it is still accepted.
TEST_P(UpdaterPlatformId, AcceptsMatchingIds)
{
    appliance.unique = GetParam().running;
    package.unique = GetParam().package;
    run();
    EXPECT_EQ(result.status, 0) << dump();
    EXPECT_EQ(last_progress(), "R:0");
}

INSTANTIATE_TEST_SUITE_P(
    Ids, UpdaterPlatformId,
    ::testing::Values(AcceptCase{"case", "kivotech_arm_x7k2_1hd", "KIVOTECH_ARM_X7K2_1hd"},
                      AcceptCase{"beyond_32", std::string(32, 'k') + "_running", std::string(32, 'K') + "_pkg"}),
    [](const ::testing::TestParamInfo<AcceptCase> &param) { return std::string(param.param.name); });

// Gives the system an md0 RAID 1 array of two in-sync members. get_key_value answers "yes", and
// member-kib=1048576 is the space the room check compares against.
class UpdaterRaidSpace : public UpdaterScenario {
protected:
    void SetUp() override
    {
        UpdaterScenario::SetUp();
        if (IsSkipped()) {
            return;
        }
        sb().fake_tool("/bin/get_key_value", FakeTool{ToolReply{"yes\n", "", 0}, {}, ""});
        flash.state_extra.push_back("md /dev/md0 level=1 size=1073741824 raid-disks=2 member-kib=1048576");
        sb().write("/dev/md0", "");
        // member[2] is the drive letter: sda3 gets slot 0 and sdb3 gets slot 1.
        for (const char *member : {"sda3", "sdb3"}) {
            sb().write(std::string("/sys/block/md0/md/dev-") + member + "/state", "in_sync\n");
            sb().write(std::string("/sys/block/md0/md/dev-") + member + "/slot", member[2] == 'a' ? "0\n" : "1\n");
        }
    }
};

// 1038336 + 10240 = 1048576 KiB, exactly the member size, so the run succeeds.
TEST_F(UpdaterRaidSpace, OneGibArrayHoldsExactly1038336KibMore)
{
    package.extractsize = "1038336";
    run();
    EXPECT_EQ(result.status, 0) << dump();
}

// 1038337 + 10240 = 1048577 KiB, one more than the 1048576 available, so the run is refused with
// 16.
TEST_F(UpdaterRaidSpace, OneKibMoreIsRefused)
{
    package.extractsize = "1038337";
    run();
    EXPECT_EQ(result.status, 16) << dump();
    EXPECT_TRUE(logged_around("updater:", " System Partition is not sufficient. (1048576 < 1048577)")) << dump();
}

// Each parameter is an extract size in KiB and the expected exit status.
class UpdaterSfdiskSpace : public UpdaterScenario, public ::testing::WithParamInterface<std::pair<const char *, int>> {};

// A system partition of 530082 sectors behind which partition 3 starts at 1333332 counts
// as 722862 sectors: 361431 KiB, of which 10240 stay free.
TEST_P(UpdaterSfdiskSpace, GrownSystemPartition)
{
    FakeTool sfdisk;
    // The fake sfdisk answers according to its third argument: -N1 reports partition 1 starting at
    // 63 with 530082 sectors, and -N3 reports partition 3 starting at 1333332.
    sfdisk.shell = "case \"$3\" in -N1) echo '63 530082 83';; -N3) echo '1333332 2000000 83';; esac";
    sb().fake_tool("/sbin/sfdisk", sfdisk);
    package.extractsize = GetParam().first;
    run();
    EXPECT_EQ(result.status, GetParam().second) << dump();
    const std::vector<std::vector<std::string>> calls = sb().tool_calls("/sbin/sfdisk");
    // Partition 1 must be queried before partition 3, each time listing in sectors on /dev/hda.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"-l", "-uS", "-N1", "/dev/hda"}));
    EXPECT_EQ(calls[1], (std::vector<std::string>{"-l", "-uS", "-N3", "/dev/hda"}));
}

// 351191 + 10240 = 361431 KiB, exactly the grown partition, so it passes; one KiB more is refused
// with 16.
INSTANTIATE_TEST_SUITE_P(Sizes, UpdaterSfdiskSpace,
                         ::testing::Values(std::make_pair("351191", 0), std::make_pair("351192", 16)));

}  // namespace
