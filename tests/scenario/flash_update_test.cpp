// A whole update of a FIS-directory appliance by the real updater: the plan with a resize, the
// backup, the write with byte-based progress, the roll-back, and the listings it refuses.
#include <string>
#include <vector>

#include "updater_scenario.h"

namespace {

using namespace updater_scenario;

// The erase block of this flash; every size below is counted in it, and a zImage of 4 * B + 2000
// bytes needs five blocks.
constexpr uint32_t B = 65536;

class FlashUpdate : public UpdaterScenario {
protected:
    // The new kernel outgrew its four blocks; the other images fit.
    void SetUp() override
    {
        UpdaterScenario::SetUp();
        package.images["zImage"] = pattern("new zImage", 4 * B + 2000);
        package.images["rd.bin"] = pattern("new rd.bin", 150000);
        package.images["AllLib.tgz"] = pattern("new AllLib", 200000);
    }

    std::string partition(size_t i) { return sb().read("/dev/mtd" + std::to_string(i)); }
    // In this layout the FIS directory is partition 7; the junior test reads partition 5 instead.
    std::vector<FisRecord> directory() { return decode_fis_directory(partition(7)); }

    // The progress values of letter P in the order written.
    std::vector<int> flash_progress() const
    {
        // Keeps only "P:" records, parsed to numbers, so "P:-20" gives -20.
        std::vector<int> values;
        for (const std::string &record : progress()) {
            if (record.rfind("P:", 0) == 0)
                values.push_back(std::stoi(record.substr(2)));
        }
        return values;
    }
};

TEST_F(FlashUpdate, KernelThatOutgrewItsPartitionTakesABlockAndTheUpdateCompletes)
{
    run();
    ASSERT_EQ(result.status, 0) << dump();
    const std::vector<FisRecord> dir = directory();
    ASSERT_EQ(dir.size(), 8u);
    // Five blocks for the kernel; the partition after it starts at 7 * B.
    EXPECT_EQ(dir[1].size, 5 * B);
    EXPECT_EQ(dir[1].data_length, 4 * B + 2000);
    EXPECT_EQ(dir[2].flash_base, 7 * B);
    std::string kernel = package.images["zImage"];
    // The kernel partition holds the new image padded with 0xFF to its five blocks.
    kernel.resize(5 * B, '\xFF');
    EXPECT_EQ(partition(1), kernel);
    const std::vector<int> values = flash_progress();
    ASSERT_GE(values.size(), 4u);
    EXPECT_EQ(std::vector<int>(values.begin(), values.begin() + 3), (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(values.back(), 100);
    // Backup 30 + 5 i for the eight records, then the write from 60 up as bytes are written and read back.
    const auto backup_end = std::find(values.begin(), values.end(), 65);
    ASSERT_NE(backup_end, values.end());
    // The backup part runs from 30 to its first 65, eight steps of 5.
    EXPECT_EQ(std::vector<int>(values.begin() + 3, backup_end + 1), (std::vector<int>{30, 35, 40, 45, 50, 55, 60, 65}));
    // The write starts again at 60 and then never goes down.
    EXPECT_EQ(*(backup_end + 1), 60);
    EXPECT_TRUE(std::is_sorted(backup_end + 1, values.end())) << dump();
    EXPECT_EQ(last_progress(), "R:0");
    EXPECT_FALSE(sb().exists(std::string(kPackageDir) + "/b@ckup"));
    EXPECT_TRUE(logged("Congratulation!! The update has been completed!!"));
}

TEST_F(FlashUpdate, VerifyFailingOnEveryTryRollsBackToTheOldFlash)
{
    build();
    std::vector<std::string> before;
    for (size_t i = 0; i < 8; ++i)
        before.push_back(partition(i));
    // Every write to /dev/mtd2 from the first on is corrupted at offset 0x20, so each verify
    // fails; the run must end with 20, all eight partitions and the directory as before, and no
    // backup left.
    add_sim_state(sb(), "fault corrupt op=write target=/dev/mtd2 nth=1+ offset=0x20");
    run();
    ASSERT_EQ(result.status, 20) << dump();
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(partition(i), before[i]) << "/dev/mtd" << i;
    EXPECT_EQ(directory(), fis_records(flash));
    EXPECT_EQ(last_progress(), "P:-20");
    EXPECT_TRUE(logged_around("updater:", "(UPDTDoPatch) Try to Update [/dev/mtd2] 3 counts failed ...")) << dump();
    EXPECT_TRUE(logged_around("updater:", "(UPDTVerifyFile) compare file [/volume1/upd@te/rd.bin] vs [/dev/mtd2] "
                                          "error at offset 0x0"))
        << dump();
    EXPECT_FALSE(sb().exists(std::string(kPackageDir) + "/b@ckup"));
}

TEST_F(FlashUpdate, FailedConfigurationUpdateAfterTheFlashRollsItBack)
{
    build();
    std::vector<std::string> before;
    for (size_t i = 0; i < 8; ++i)
        before.push_back(partition(i));
    // A file under manutil.conf makes it a directory the migration cannot remove, so the
    // configuration step fails with 17 after the flash, and the flash must be rolled back.
    sb().write("/usr/kivo/etc/manutil.conf/keep", "a directory the migration cannot remove");
    run();
    ASSERT_EQ(result.status, 17) << dump();
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(partition(i), before[i]) << "/dev/mtd" << i;
    EXPECT_EQ(directory(), fis_records(flash));
    EXPECT_EQ(last_progress(), "C:-17");
    EXPECT_TRUE(logged("UPDTRollBack: skip recoverying [vendor]")) << dump();
}

TEST_F(FlashUpdate, JuniorClassUsesItsSixRowsAndMtd5)
{
    // The junior flash has six FIS rows on mtd5 and no AllLib.tgz; a kernel of 4 * B + 10 bytes
    // still needs five blocks.
    appliance.junior = true;
    flash = junior_flash();
    package.images = model_images(true, 5000);
    package.images["zImage"] = pattern("new zImage", 4 * B + 10);
    run();
    ASSERT_EQ(result.status, 0) << dump();
    const std::vector<FisRecord> dir = decode_fis_directory(partition(5));
    ASSERT_EQ(dir.size(), 6u);
    EXPECT_EQ(dir[1].size, 5 * B);
    EXPECT_EQ(dir[1].data_length, 4 * B + 10);
    EXPECT_TRUE(journal_mentions("mtd-modify-fis /dev/mtd5 name=\"zImage\"")) << dump();
    EXPECT_FALSE(journal_mentions("AllLib")) << dump();
}

TEST_F(FlashUpdate, EmptyDirectoryEndsWithEighteen)
{
    // An empty directory partition must end with 18 before any erase.
    flash.partitions[7].contents = std::string();
    run();
    EXPECT_EQ(result.status, 18) << dump();
    EXPECT_EQ(last_progress(), "P:-18");
    EXPECT_FALSE(journal_mentions("mtd-erase"));
}

TEST_F(FlashUpdate, DirectoryWithoutEndRecordIsAShortRead)
{
    std::string full;
    // B / 256 = 256 records with no end record fill the directory, which the updater must report
    // as a failed read with errno 0 and status 18.
    for (int i = 0; i < int(B / 256); ++i)
        full += encode_fis_record({"part" + std::to_string(i), 0, 0, 0, 0, 0});
    flash.partitions[7].contents = full;
    run();
    EXPECT_EQ(result.status, 18) << dump();
    EXPECT_TRUE(logged_around("KIVOMTDGetPartitionInfo(", "): failed to read from /dev/mtd7(errno = 0)")) << dump();
}

} // namespace
