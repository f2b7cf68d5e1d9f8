// The built-in FIS directory that replaces the one a known release left behind.
#include <algorithm>
#include <string>
#include <vector>

#include <sdk/error.h>
#include <sdk/mtd.h>

#include "flash_fixture.h"

namespace {

using flash_test::enter_run;
using flash_test::FlashTest;
using storalis::test::FisRecord;

// The directory the recovery has to write: six records, in this order, compared field by field
// with what decode_fis_directory reads back from /dev/mtd5.
const std::vector<FisRecord> kBuiltIn = {
    {"RedBoot", 0xFFF00000, 0xFFF00000, 0x00040000, 0, 0x0003A448},
    {"zImage", 0xFFE00000, 0xFFE00000, 0x000D0000, 0, 0x000C5EDA},
    {"rd.gz", 0xFFF40000, 0xFFF40000, 0x000B0000, 0, 0x000AEE2C},
    {"vendor", 0xFFED0000, 0xFFED0000, 0x00010000, 0, 0x00010000},
    {"RedBoot Config", 0xFFEE0000, 0xFFEE0000, 0x00010000, 0, 0x00010000},
    {"FIS Directory", 0xFFFF0000, 0xFFFF0000, 0x00010000, 0, 0x00000600},
};

class RecoveryTest : public FlashTest {
protected:
    void SetUp() override
    {
        FlashTest::SetUp();
        // sb_ is empty when the base setup made no sandbox, and then no flash is built.
        if (sb_)
            build(storalis::test::junior_flash(), {});
    }
    // Names of the journalled operations on /dev/mtd5, in order, taken from the first word of each
    // line.
    std::vector<std::string> ops() const
    {
        std::vector<std::string> names;
        for (const std::string &line : journal()) {
            // The blanks on both sides keep a device such as /dev/mtd50 from matching.
            if (line.find(" /dev/mtd5 ") != std::string::npos)
                names.push_back(line.substr(0, line.find(' ')));
        }
        return names;
    }
};

TEST_F(RecoveryTest, WritesTheBuiltInDirectoryAndLocksIt)
{
    in_sandbox([] {
        // enter_run(true) selects the junior tables, which place the FIS directory on /dev/mtd5,
        // as the next assertion checks.
        enter_run(true);
        ASSERT_STREQ(gszDevMtdPartition, "/dev/mtd5");
        EXPECT_EQ(RecoverFISDirTable_X7K2Plus_V284(), 0);
        int bytes = 0;
        // The partition reports six records and 1536 bytes, that is 256 bytes per record.
        EXPECT_EQ(KIVOMTDGetPartitionInfo("/dev/mtd5", nullptr, 0, &bytes), 6);
        EXPECT_EQ(bytes, 1536);
    });
    const std::string written = partition(5);
    EXPECT_EQ(storalis::test::decode_fis_directory(written), kBuiltIn);
    std::string expected;
    for (const FisRecord &r : kBuiltIn)
        expected += storalis::test::encode_fis_record(r);
    EXPECT_EQ(written.substr(0, 1536), expected) << "reserved bytes and checksums are zero";
    // The other 65536 - 1536 = 64000 bytes of the partition are still all 0xFF, as left by the
    // erase.
    EXPECT_EQ(written.substr(1536), std::string(65536 - 1536, '\xFF'));
    const auto calls = ops();
    ASSERT_FALSE(calls.empty());
    // The device is queried before anything is changed and locked as the final step.
    EXPECT_EQ(calls.front(), "mtd-info");
    EXPECT_EQ(calls.back(), "mtd-lock");
}

// One step on /dev/mtd5 made to fail, and what the run must show for that failure.
struct RecoveryFault {
    const char *what;
    std::string fault;
    std::string message;
    std::vector<std::string> absent; // operations that must not happen
    // Expected SLIBError code; it is checked only when positive, so -1 marks cases that do not
    // check it.
    int code;
};

TEST_F(RecoveryTest, EveryFailureStillLocksThePartition)
{
    // Unlock failing skips erase and write, erase failing skips write, and a failed write sets
    // ERR_READ_FAILED; every case returns -1.
    const std::vector<RecoveryFault> cases = {
        {"unlock", "fault fail op=mtd-unlock target=/dev/mtd5 nth=1 errno=5", "KIVOMTDUnlockPartition(/dev/mtd5) fail",
         {"mtd-erase", "mtd-write"}, -1},
        {"erase", "fault fail op=mtd-erase target=/dev/mtd5 nth=1 errno=5", "KIVOMTDErasePartition(/dev/mtd5) fail",
         {"mtd-write"}, -1},
        {"write", "fault fail op=mtd-write target=/dev/mtd5 nth=1 errno=5", "write(/dev/mtd5) fail", {}, ERR_READ_FAILED},
    };
    for (const RecoveryFault &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new sandbox and a new flash, so neither the injected fault nor the
        // journal carries over to the next case.
        sb_ = std::make_unique<storalis::test::Sandbox>();
        build(storalis::test::junior_flash(), {});
        // nth=1 with errno=5 makes the first matching operation on /dev/mtd5 fail.
        storalis::test::add_sim_state(*sb_, c.fault);
        in_sandbox([&c] {
            enter_run(true);
            // Clearing the error code first keeps a value set earlier from passing the check
            // below.
            SLIBErrorSetCode(0);
            EXPECT_EQ(RecoverFISDirTable_X7K2Plus_V284(), -1);
            if (c.code > 0) {
                EXPECT_EQ(SLIBErrorGet(), c.code);
            }
        });
        // The failure is logged under the recovery function's name with the message of the step
        // that failed.
        EXPECT_TRUE(logged_at("RecoverFISDirTable_X7K2Plus_V284", c.message))
            << testing::PrintToString(sb_->syslog_messages());
        const auto calls = ops();
        ASSERT_FALSE(calls.empty());
        // Whichever step fails, the lock is still the last operation on the device.
        EXPECT_EQ(calls.back(), "mtd-lock");
        for (const std::string &op : c.absent)
            EXPECT_EQ(std::count(calls.begin(), calls.end(), op), 0) << op;
    }
}

} // namespace
