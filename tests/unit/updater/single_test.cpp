// The single-device flash layout: the driver's partition table, the plan by position, dd writes
// per partition, re-partition and the roll-back that formats back.
#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "flash_fixture.h"

namespace {

using flash_test::enter_run;
using flash_test::FlashTest;
using flash_test::kWorkDir;

// One erase block: the unit of the partition table, the dd block size and the size limit.
constexpr uint32_t K = 16384;

// Plan, backup and patch as UPDTMSysUpdate does, then the roll-back after a failed patch.
// Returns 0 after a patch, 20 after a failed patch and a roll-back, 19 for a refused plan.
int flash_single(bool group)
{
    // Normal layout; group selects the group update, which skips the backup and the roll-back.
    enter_run(false, group);
    FIS_DIR_ENTRY records[UPDT_MSYS_PARTITIONS] = {};
    // 18 when the driver does not report all of its partitions.
    if (UPDTMSysGetPartitionInfo(records) != UPDT_MSYS_PARTITIONS)
        return 18;
    if (UPDTMSysInitPatchInfo(records, UPDT_MSYS_PARTITIONS) != 0)
        return 19;
    if (!group && UPDTBackupOldPartition(records, UPDT_MSYS_PARTITIONS) != 0)
        return 15;
    int repartitioned = 0;
    // DoPatch sets repartitioned, and the roll-back is given it so that it knows whether to format
    // back to the old layout.
    if (UPDTMSysDoPatch(records, UPDT_MSYS_PARTITIONS, &repartitioned) == 0)
        return 0;
    // A group update has no backup to restore, so a failed patch stops here with 21.
    if (group)
        return 21;
    // 98 is returned only when the roll-back itself fails.
    return UPDTMSysRollBack(records, UPDT_MSYS_PARTITIONS, repartitioned) == 0 ? 20 : 98;
}

class SingleTest : public FlashTest {
protected:
    // before_ stores a copy of all eight partitions as built, to compare with after the run.
    void build_single(const std::map<std::string, std::string> &images)
    {
        build(storalis::test::single_device_flash(), images);
        for (size_t i = 0; i < 8; ++i)
            before_.push_back(partition(i));
    }
    int run_single(bool group = false)
    {
        // The status of the sandboxed call is the value flash_single returned.
        return sb_->call([group] { return flash_single(group); }).status;
    }
    std::vector<std::string> msys_calls() const
    {
        std::vector<std::string> calls;
        for (const std::string &line : journal()) {
            // rfind with position 0 tests for a prefix, keeping only format and re-partition
            // lines, in journal order.
            if (line.rfind("msys-format", 0) == 0 || line.rfind("msys-repartition", 0) == 0)
                calls.push_back(line);
        }
        return calls;
    }
    std::vector<std::string> before_;
};

TEST_F(SingleTest, ImagesThatFitAreWrittenToTheirRowsDevicesOnly)
{
    // 10 * K + 5 bytes fit into the 16 blocks of the zImage row, so no re-partition is needed.
    const std::string kernel = storalis::test::pattern("new zImage", 10 * K + 5);
    build_single({{"zImage", kernel}});
    ASSERT_EQ(run_single(), 0) << testing::PrintToString(sb_->syslog_messages());
    EXPECT_TRUE(msys_calls().empty());
    EXPECT_EQ(partition(1).substr(0, kernel.size()), kernel);
    for (size_t i : {0u, 2u, 3u, 4u, 5u, 6u, 7u})
        EXPECT_EQ(partition(i), before_[i]) << i;
    // RedBoot has no image in the work directory, so its row is skipped.
    EXPECT_TRUE(logged("UPDTMSysDoPatch: skip updating [RedBoot]"));
    EXPECT_TRUE(logged("szCmd=[/bin/dd if=\"/volume1/upd@te/zImage\" of=\"/dev/mtd1\" bs=16384]"));
    // 967 blocks can be used for partitions.
    EXPECT_TRUE(logged("Available flash units = 967 blocks, eraseblock = 16384 bytes"));
}

TEST_F(SingleTest, OneBlockMoreRepartitionsAndWritesAllFromImageOrBackup)
{
    // 16 * K + 1 bytes need 17 blocks, one more than the row has, so zImage grows to 17 and
    // AllLib.tgz shrinks from 32 to 31.
    const std::string kernel = storalis::test::pattern("new zImage", 16 * K + 1);
    build_single({{"zImage", kernel}});
    ASSERT_EQ(run_single(), 0) << testing::PrintToString(sb_->syslog_messages());
    // The whole device is formatted with 967 blocks before the new table is written.
    EXPECT_EQ(msys_calls(), (std::vector<std::string>{"msys-format /dev/mtd0 blocks=967 -> 0",
                                                      "msys-repartition /dev/mtd0 blocks=4,17,24,31,2,2,1,1 -> 0"}));
    EXPECT_EQ(partition(1).substr(0, kernel.size()), kernel);
    const uint32_t blocks[] = {4, 17, 24, 31, 2, 2, 1, 1};
    for (size_t i : {0u, 2u, 3u, 4u, 5u, 6u, 7u}) {
        // From the backup copy, cut to the new length (the donor lost an unused block).
        EXPECT_EQ(partition(i).substr(0, blocks[i] * K), before_[i].substr(0, blocks[i] * K)) << i;
    }
    EXPECT_TRUE(logged_fn("UPDTMSysDoPatch", "NEED RE-PARTITION!!"));
    // Rows without a new image are written back from the backup with count set to their new block
    // count, here 31.
    EXPECT_TRUE(logged("szCmd=[/bin/dd if=\"/volume1/upd@te/b@ckup/mtd_AllLib.tgz\" of=\"/dev/mtd3\" bs=16384 count=31]"));
}

TEST_F(SingleTest, PartitionTableBecomesRecordsLaidOutFromZero)
{
    build_single({});
    in_sandbox([] {
        enter_run();
        FIS_DIR_ENTRY records[UPDT_MSYS_PARTITIONS] = {};
        ASSERT_EQ(UPDTMSysGetPartitionInfo(records), 8);
        // The driver's table, in blocks; each flash_base is the sum of the rows before it, e.g.
        // row 2 starts at 20 * K.
        const uint32_t blocks[] = {4, 16, 24, 32, 2, 2, 1, 1};
        uint32_t address = 0;
        for (int i = 0; i < 8; ++i) {
            EXPECT_STREQ(records[i].name, UPDTPlanRows()[i].part);
            EXPECT_EQ(records[i].flash_base, address);
            EXPECT_EQ(records[i].size, blocks[i] * K);
            address += blocks[i] * K;
        }
        const uint32_t counts[8] = {};
        // A count other than 8, a null count table, zero records and null records are each refused
        // before any format is run, as the journal check below confirms.
        EXPECT_EQ(UPDTMSysFormat(counts, 7), -1);
        EXPECT_EQ(UPDTMSysFormat(nullptr, 8), -1);
        int repartitioned = 0;
        EXPECT_EQ(UPDTMSysDoPatch(records, 0, &repartitioned), -1);
        EXPECT_EQ(UPDTMSysRollBack(nullptr, 8, 0), -1);
    });
    EXPECT_TRUE(logged_fn("UPDTMSysFormat", "parameter error"));
    EXPECT_TRUE(logged_fn("UPDTMSysDoPatch", "parameter error "));
    for (const std::string &line : journal())
        EXPECT_EQ(line.find("msys-format"), std::string::npos) << line;
}

struct LimitCase {
    size_t lib_bytes; // the other rows keep 26 blocks of old data
    int code;
};

class SingleLimitTest : public SingleTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(SingleLimitTest, NineHundredSixtySevenBlocksAtMost)
{
    // Only AllLib.tgz gets an image, of the given size.
    build_single({{"AllLib.tgz", std::string(GetParam().lib_bytes, 'L')}});
    const int code = sb_->call([] {
                           enter_run();
                           FIS_DIR_ENTRY records[UPDT_MSYS_PARTITIONS] = {};
                           if (UPDTMSysGetPartitionInfo(records) != 8)
                               return 18;
                           return UPDTMSysInitPatchInfo(records, 8) == 0 ? 0 : 19;
                       }).status;
    EXPECT_EQ(code, GetParam().code);
    if (GetParam().code != 0) {
        EXPECT_TRUE(logged_fn("UPDTMSysInitPatchInfo", "the binary size exceeds flash size limit(total = 968 blocks)"));
    }
}

// 941 blocks plus the 26 others give 967 and pass; one byte more needs 942 blocks, 968 in total,
// matching the logged total, and the plan is refused.
INSTANTIATE_TEST_SUITE_P(Limit, SingleLimitTest,
                         ::testing::Values(LimitCase{941 * K, 0}, LimitCase{941 * K + 1, 19}));

TEST_F(SingleTest, GroupUpdateWithRepartitionNeedsEveryImageBeforeFormatting)
{
    // A re-partition is needed, so in a group update every image has to exist before formatting;
    // RedBoot.msys is missing, so nothing is formatted and all partitions stay as they were.
    build_single({{"zImage", std::string(16 * K + 1, 'k')}});
    EXPECT_EQ(run_single(true), 21);
    EXPECT_TRUE(logged_fn("UPDTMSysDoPatch", "failed to update. [/volume1/upd@te/RedBoot.msys] does not exist"));
    EXPECT_TRUE(msys_calls().empty());
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(partition(i), before_[i]) << i;
}

TEST_F(SingleTest, FailedWriteAfterRepartitionFormatsBackAndRestoresAll)
{
    build_single({{"zImage", std::string(16 * K + 1, 'k')}});
    // A directory under an image's name makes dd fail after the re-partition.
    sb_->mkdir(std::string(kWorkDir) + "/kivocfg"); // an image dd cannot read
    EXPECT_EQ(run_single(), 20) << testing::PrintToString(sb_->syslog_messages());
    // The first format and re-partition set the new layout; the second pair restores the old one,
    // 4,16,24,32,2,2,1,1.
    EXPECT_EQ(msys_calls(), (std::vector<std::string>{"msys-format /dev/mtd0 blocks=967 -> 0",
                                                      "msys-repartition /dev/mtd0 blocks=4,17,24,31,2,2,1,1 -> 0",
                                                      "msys-format /dev/mtd0 blocks=967 -> 0",
                                                      "msys-repartition /dev/mtd0 blocks=4,16,24,32,2,2,1,1 -> 0"}));
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(partition(i), before_[i]) << i;
    // The roll-back writes each backup copy back with dd, the FIS directory included on /dev/mtd7.
    EXPECT_TRUE(logged_fn("UPDTMSysRollBack",
                          "command=[/bin/dd if=\"/volume1/upd@te/b@ckup/mtd_FIS Directory\" of=\"/dev/mtd7\" bs=16384]"));
}

TEST_F(SingleTest, WholeUpdateInAGroupMovesTheArchiveAndEndsCompleted)
{
    // 3 * K bytes fit in the zImage row, so this run needs no re-partition.
    build_single({{"zImage", std::string(3 * K, 'k')}});
    sb_->write(std::string(kWorkDir) + "/hda1.tgz", "archive");
    const int code = sb_->call([] {
                           enter_run(false, true);
                           return UPDTMSysUpdate(&UPDTDriverState()->progress);
                       }).status;
    EXPECT_EQ(code, 0) << testing::PrintToString(sb_->syslog_messages());
    EXPECT_EQ(sb_->read("/volume1/KivoUpgrade.tar.gz"), "archive");
    EXPECT_FALSE(sb_->exists(std::string(kWorkDir) + "/b@ckup"));
    // A completed update leaves an 'R' record with code 0.
    EXPECT_EQ(sb_->read("/tmp/update.progress").substr(0, 4), "R:0:");
    EXPECT_TRUE(logged("Congratulation!! The update has been completed!!"));
    // The finish logs the listing of all eight partitions.
    EXPECT_TRUE(logged("number of partitions = [8]"));
}

TEST_F(SingleTest, FailedPatchRollsBackAndStillMovesTheArchive)
{
    build_single({{"zImage", std::string(3 * K, 'k')}});
    // rd.bin is a directory, so writing it fails without any re-partition and the backups are
    // restored.
    sb_->mkdir(std::string(kWorkDir) + "/rd.bin");
    sb_->write(std::string(kWorkDir) + "/hda1.tgz", "archive");
    const int code = sb_->call([] {
                           enter_run();
                           return UPDTMSysUpdate(&UPDTDriverState()->progress);
                       }).status;
    EXPECT_EQ(code, 20);
    EXPECT_EQ(sb_->read("/volume1/KivoUpgrade.tar.gz"), "archive");
    EXPECT_FALSE(sb_->exists(std::string(kWorkDir) + "/b@ckup"));
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(partition(i), before_[i]) << i;
    EXPECT_TRUE(logged_fn("UPDTMSysUpdate", "fail to patch new binaries!!"));
    // After the roll-back the progress record is 'P' with 100.
    EXPECT_EQ(sb_->read("/tmp/update.progress").substr(0, 6), "P:100:") << "restored partitions report 65 + 5 i";
}

// Anything thrown after the re-partition (here by what follows the write) is undone like a
// failed write: formatted back, restored, the archive moved and the backup removed.
TEST_F(SingleTest, ExceptionAfterRepartitionRollsBackAndFinishes)
{
    build_single({{"zImage", std::string(16 * K + 1, 'k')}});
    sb_->write(std::string(kWorkDir) + "/hda1.tgz", "archive");
    const int code = sb_->call([] {
                           enter_run();
                           // The callback runs after the write and throws; the exception does not
                           // leave the call, which returns 20 as for a failed write.
                           return UPDTMSysUpdateThen(&UPDTDriverState()->progress,
                                                     [](char *) -> int { throw std::bad_alloc(); });
                       }).status;
    EXPECT_EQ(code, 20) << testing::PrintToString(sb_->syslog_messages());
    // Two calls lay out the new table and two restore the old one.
    EXPECT_EQ(msys_calls().size(), 4u) << "re-partitioned, then formatted back";
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(partition(i), before_[i]) << i;
    EXPECT_EQ(sb_->read("/volume1/KivoUpgrade.tar.gz"), "archive");
    EXPECT_FALSE(sb_->exists(std::string(kWorkDir) + "/b@ckup"));
    // Recovering from the exception logs that the reinstall library flag is set.
    EXPECT_TRUE(logged_fn("UPDTMSysUpdate", "Turn on the reinstall library flag...!!"));
}

} // namespace
