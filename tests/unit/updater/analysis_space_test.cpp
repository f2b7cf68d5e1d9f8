// The system partition's size through sfdisk, the resize rule and the space check.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sandbox_fixture.h"
#include "analysis/analysis.h"
#include "run/run.h"

namespace {

using storalis::test::FakeTool;
using storalis::test::ToolReply;
using SandboxedTest = storalis::test::SandboxFixture;

// sfdisk that answers for partitions 1 and 3 of /dev/hda.
FakeTool Sfdisk(const std::string &part1, const std::string &part3)
{
    // The fake script chooses its reply from its third argument: -N1 prints part1, -N3 prints
    // part3, and any other partition prints nothing. Replies are placed inside single quotes, so
    // they must not contain a quote.
    FakeTool tool;
    tool.shell = "case \"$3\" in -N1) printf '%s' '" + part1 + "';; -N3) printf '%s' '" + part3 + "';; esac";
    return tool;
}

// size is the value RCPartitionConfigs is expected to return, with -1 for a refusal. start and id
// are checked only when size is not negative.
struct ConfigsCase {
    const char *name;
    std::string output;
    long long size;
    unsigned long start;
    unsigned int id;
};

class PartitionConfigsTest : public SandboxedTest, public ::testing::WithParamInterface<ConfigsCase> {};

// Partition 2 of /dev/sdb must be requested with -N2 directly before the device name, and sfdisk
// must run exactly once.
TEST_P(PartitionConfigsTest, ReadsFirstLine)
{
    const ConfigsCase &c = GetParam();
    sb().fake_tool("/sbin/sfdisk", FakeTool{ToolReply{c.output, "", 0}, {}, ""});
    in_sandbox([&c] {
        // Seeded with 77 so that the checks prove the call wrote both values.
        unsigned long start = 77;
        unsigned int id = 77;
        EXPECT_EQ(RCPartitionConfigs(2, "/dev/sdb", &start, &id), c.size);
        if (c.size >= 0) {
            EXPECT_EQ(start, c.start);
            EXPECT_EQ(id, c.id);
        }
    });
    const std::vector<std::vector<std::string>> calls = sb().tool_calls("/sbin/sfdisk");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].back(), "/dev/sdb");
    EXPECT_EQ(calls[0][calls[0].size() - 2], "-N2");
}

// Only the first line is parsed, as start, size and a hexadecimal id ("83" becomes 0x83 and "fd"
// becomes 0xfd). Fields may be separated by tabs, and extra fields are ignored. Fewer than three
// fields, a blank first line, no output or an over-long first line all give -1. The size
// 4294967296 does not fit in 32 bits, so the result must be wider than that.
INSTANTIATE_TEST_SUITE_P(
    Outputs, PartitionConfigsTest,
    ::testing::Values(ConfigsCase{"three_fields", "63 530082 83\n", 530082, 63, 0x83},
                      ConfigsCase{"tabs_and_more_fields", "\t2048\t4294967296\tfd\textra\n", 4294967296LL, 2048, 0xfd},
                      ConfigsCase{"only_first_line", "1 2 3\n4 5 6\n", 2, 1, 3},
                      ConfigsCase{"two_fields", "63 530082\n", -1, 0, 0},
                      ConfigsCase{"blank_line", "\n63 530082 83\n", -1, 0, 0},
                      ConfigsCase{"no_output", "", -1, 0, 0},
                      ConfigsCase{"over_long_line", std::string(200, '1') + " 5 83\n", -1, 0, 0}),
    [](const ::testing::TestParamInfo<ConfigsCase> &param) { return std::string(param.param.name); });

// Partition numbers below 1 and a null disk are refused. A disk name without /dev/ is accepted and
// returns the size 2 from the fake reply.
TEST_F(SandboxedTest, PartitionConfigsRefusesBadArguments)
{
    sb().fake_tool("/sbin/sfdisk", FakeTool{ToolReply{"1 2 3\n", "", 0}, {}, ""});
    in_sandbox([] {
        EXPECT_EQ(RCPartitionConfigs(0, "/dev/hda", nullptr, nullptr), -1);
        EXPECT_EQ(RCPartitionConfigs(-1, "/dev/hda", nullptr, nullptr), -1);
        EXPECT_EQ(RCPartitionConfigs(1, nullptr, nullptr, nullptr), -1);
        // A disk name that would change the command line is not run.
        EXPECT_EQ(RCPartitionConfigs(1, "hda; touch /tmp/owned", nullptr, nullptr), -1);
        EXPECT_EQ(RCPartitionConfigs(1, "hda", nullptr, nullptr), 2);
    });
    // The marker file is absent and sfdisk ran only once, for the valid call, so each refused call
    // stopped before the tool ran.
    EXPECT_FALSE(sb().exists("/tmp/owned"));
    EXPECT_EQ(sb().tool_calls("/sbin/sfdisk").size(), 1u);
}

struct ResizeCase {
    const char *name;
    std::string part3;
    unsigned long long size;
    int resize;
    const char *message;  // logged text after "updater:<line> ", or null
};

class WillResizeTest : public SandboxedTest, public ::testing::WithParamInterface<ResizeCase> {};

// UPDTWillResize reads partition 3 through sfdisk; partition 1 gets no reply in these cases.
TEST_P(WillResizeTest, DecidesFromPartition3)
{
    const ResizeCase &c = GetParam();
    sb().fake_tool("/sbin/sfdisk", Sfdisk("", c.part3));
    in_sandbox([&c] { EXPECT_EQ(UPDTWillResize(c.size), c.resize); });
    if (c.message != nullptr) {
        EXPECT_TRUE(logged_around("updater:", std::string(" ") + c.message)) << all_messages();
    }
}

// A resize is due only when partition 3 starts at sector 1333332 and the size is 530082 or 273042.
// Any other size gives 0 without a log line, while another start or a missing partition 3 gives 0
// and logs the reason.
INSTANTIATE_TEST_SUITE_P(
    Layouts, WillResizeTest,
    ::testing::Values(ResizeCase{"grown_530082", "1333332 100 83\n", 530082, 1, nullptr},
                      ResizeCase{"grown_273042", "1333332 100 83\n", 273042, 1, nullptr},
                      ResizeCase{"other_size", "1333332 100 83\n", 530083, 0, nullptr},
                      ResizeCase{"fixed_start", "1333331 100 83\n", 530082, 0,
                                 "System Partition is not resizeable. (1333331)"},
                      ResizeCase{"no_partition3", "", 530082, 0, "RCPartitionConfigs(/dev/hda3) failed"}),
    [](const ::testing::TestParamInfo<ResizeCase> &param) { return std::string(param.param.name); });

struct SpaceCase {
    const char *name;
    std::string part1;
    std::string part3;
    long long needed;
    int enough;
};

class SfdiskSpaceTest : public SandboxedTest, public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(SfdiskSpaceTest, ComparesWithSystemPartition)
{
    const SpaceCase &c = GetParam();
    // get_key_value answers "no", so the check measures partition 1 through sfdisk rather than a
    // RAID array.
    sb().fake_tool("/bin/get_key_value", FakeTool{ToolReply{"no\n", "", 0}, {}, ""});
    sb().fake_tool("/sbin/sfdisk", Sfdisk(c.part1, c.part3));
    // With partition 3 at the resizable start, partition 1 counts as 722862 sectors; otherwise it
    // counts as its own 530082. Halving the sectors gives KiB, and 10240 KiB are held back, so
    // 361431 - 10240 = 351191 and 265041 - 10240 = 254801 are the largest needs that fit. A
    // missing partition 1, a negative need and an overflowing need all give 0.
    in_sandbox([&c] { EXPECT_EQ(UPDTCheckSpace(c.needed), c.enough); });
}

// 722862 sectors hold 361431 KiB, of which 10240 stay free; 530082 sectors hold 265041 KiB.
INSTANTIATE_TEST_SUITE_P(
    Partitions, SfdiskSpaceTest,
    ::testing::Values(SpaceCase{"resized_fits", "63 530082 83\n", "1333332 1 83\n", 351191, 1},
                      SpaceCase{"resized_one_over", "63 530082 83\n", "1333332 1 83\n", 351192, 0},
                      SpaceCase{"not_resized_fits", "63 530082 83\n", "1333331 1 83\n", 254801, 1},
                      SpaceCase{"not_resized_one_over", "63 530082 83\n", "1333331 1 83\n", 254802, 0},
                      SpaceCase{"no_partition1", "", "1333332 1 83\n", 0, 0},
                      SpaceCase{"negative_size", "63 530082 83\n", "1333332 1 83\n", -20000, 0},
                      SpaceCase{"overflowing_size", "63 530082 83\n", "1333332 1 83\n", 9223372036854775807LL, 0}),
    [](const ::testing::TestParamInfo<SpaceCase> &param) { return std::string(param.param.name); });

// get_key_value answers "yes", and md0 gets two in-sync members in slots 0 and 1, so
// UPDTCheckSpace measures the array instead of partition 1.
class RaidSpaceTest : public SandboxedTest {
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        // Nothing more is set up once the base fixture has skipped the test.
        if (IsSkipped()) {
            return;
        }
        sb().fake_tool("/bin/get_key_value", FakeTool{ToolReply{"yes\n", "", 0}, {}, ""});
        sb().write("/dev/md0", "");
        sb().write("/sys/block/md0/md/dev-sda3/state", "in_sync\n");
        sb().write("/sys/block/md0/md/dev-sda3/slot", "0\n");
        sb().write("/sys/block/md0/md/dev-sdb3/state", "in_sync\n");
        sb().write("/sys/block/md0/md/dev-sdb3/slot", "1\n");
    }
    // Writes the simulator state file with a flash layout and the given md line, and creates the
    // /dev/mtd0 device that the layout lists.
    void Md0(const std::string &line)
    {
        sb().write("/dev/.storalis/sim/state",
                   "layout fis\n"
                   "mtd /dev/mtd0 name=\"FIS Directory\" address=0x0 size=0x10000 erase=0x10000 fis=1\n" +
                       line + "\n");
        sb().write("/dev/mtd0", "");
    }
};

// Each member holds 1048576 KiB, and 10240 KiB are held back, so 1038336 is the largest need that
// fits. The log for one more shows the member size compared with the need plus the reserve:
// 1038337 + 10240 = 1048577.
TEST_F(RaidSpaceTest, OneGibArrayBoundary)
{
    Md0("md /dev/md0 level=1 size=1073741824 raid-disks=2 member-kib=1048576");
    in_sandbox([] {
        EXPECT_EQ(UPDTCheckSpace(1038336), 1);
        EXPECT_EQ(UPDTCheckSpace(1038337), 0);
    });
    EXPECT_TRUE(logged_around("updater:", " System Partition is not sufficient. (1048576 < 1048577)"))
        << all_messages();
}

// running=0 makes the array query fail, so the check returns 0 even for a need of 0 and logs the
// error code and errno.
TEST_F(RaidSpaceTest, StoppedArrayFailsTheCheck)
{
    Md0("md /dev/md0 level=1 size=1073741824 raid-disks=2 running=0");
    in_sandbox([] { EXPECT_EQ(UPDTCheckSpace(0), 0); });
    EXPECT_TRUE(logged_around("updater:", " Failed to get RAID info, err=0, errno=0x600")) << all_messages();
}

}  // namespace
