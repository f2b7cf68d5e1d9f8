// Backup, write, verify and roll-back of the planned partitions on the simulated flash, with
// faults injected into every step of the write.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <sdk/mtd.h>

#include "flash_fixture.h"

namespace {

using flash_test::enter_run;
using flash_test::FlashTest;
using flash_test::kWorkDir;
using storalis::test::FlashSetup;

// One block of the simulated flash in bytes. Every partition base and size the tests check is a
// multiple of it; for example, rd.gz's new base 0x70000 in the journal line is 7 * B.
constexpr uint32_t B = 65536;
// 100000 bytes is 0x186A0, the data_length that the patched case expects in the directory entry
// written for rd.gz.
constexpr size_t kRdBytes = 100000; // 7 write chunks, 13 verify chunks

// zImage outgrows its 4 blocks by a little; rd.gz gives it one block and moves; both are
// rewritten. AllLib.tgz has a new image that still fits at its old place.
std::map<std::string, std::string> grown_kernel_images()
{
    // 4 * B + 1000 bytes round up to 5 blocks. The kernel starting at 2 * B then ends at 7 * B,
    // which is where the ram disk must start. AllLib.tgz's 3 * B fills whole blocks and stays at
    // 12 * B.
    return {{"zImage", storalis::test::pattern("new zImage", 4 * B + 1000)},
            {"rd.bin", storalis::test::pattern("new rd.bin", kRdBytes)},
            {"AllLib.tgz", storalis::test::pattern("new AllLib", 3 * B)}};
}

// Builds the normal flash with the grown images before every test and keeps a copy of each device
// as it was. Roll-back and unchanged-partition checks compare against that copy.
class PatchTest : public FlashTest {
protected:
    void SetUp() override
    {
        FlashTest::SetUp();
        // Without a sandbox nothing is built and before_ stays empty, so expect_old_flash then
        // checks nothing.
        if (!sb_)
            return;
        build(storalis::test::normal_flash(), grown_kernel_images());
        // Eight devices, /dev/mtd0 to /dev/mtd7. The last one holds the FIS directory that
        // directory() decodes. The copy is taken before any fault lines are added.
        for (size_t i = 0; i < 8; ++i)
            before_.push_back(partition(i));
    }
    // The FIS flash sequence as the driver runs it, without the migration after the write.
    int run_flash()
    {
        // The lambda runs in the sandboxed child, and its return value comes back as the run's
        // exit status (0, 18 or 20 in these tests).
        return sb_->call([] {
                      // enter_run comes first because UPDTFlashFis reads the model, work
                      // directory, volume and progress character that it sets.
                      enter_run();
                      return UPDTFlashFis(&UPDTDriverState()->progress, nullptr);
                  }).status;
    }
    void expect_old_flash()
    {
        for (size_t i = 0; i < before_.size(); ++i)
            EXPECT_EQ(partition(i), before_[i]) << "/dev/mtd" << i << " differs from before the update";
    }
    // Counts simulator journal lines that begin with prefix; rfind(prefix, 0) == 0 tests for a
    // prefix only.
    int journal_count(const std::string &prefix) const
    {
        int n = 0;
        for (const std::string &line : journal())
            n += line.rfind(prefix, 0) == 0;
        return n;
    }

    std::vector<std::string> before_;
};

TEST_F(PatchTest, GrownKernelMovesTheRamDiskAndWritesBoth)
{
    ASSERT_EQ(run_flash(), 0) << testing::PrintToString(sb_->syslog_messages());
    // Eight records: the kernel grows from 4 to 5 blocks, rd.gz moves to 2 * B + 5 * B = 7 * B,
    // and AllLib.tgz starts at 7 * B + 5 * B = 12 * B.
    const auto dir = directory();
    ASSERT_EQ(dir.size(), 8u);
    EXPECT_EQ(dir[1].flash_base, 2 * B);
    EXPECT_EQ(dir[1].size, 5 * B);
    EXPECT_EQ(dir[1].data_length, 4 * B + 1000);
    EXPECT_EQ(dir[2].flash_base, 7 * B);
    EXPECT_EQ(dir[2].size, 5 * B);
    EXPECT_EQ(dir[2].data_length, kRdBytes);
    EXPECT_EQ(dir[3].flash_base, 12 * B);
    EXPECT_EQ(dir[3].data_length, 3 * B);
    std::string kernel = grown_kernel_images()["zImage"];
    // The device holds all 5 blocks, so the image is padded to 5 * B with 0xFF, the byte the
    // comparison expects past the image's end.
    kernel.resize(5 * B, '\xFF');
    EXPECT_EQ(partition(1), kernel);
    std::string ramdisk = grown_kernel_images()["rd.bin"];
    ramdisk.resize(5 * B, '\xFF');
    EXPECT_EQ(partition(2), ramdisk);
    // RedBoot, vendor, kivocfg and RedBoot Config are not rewritten. AllLib.tgz (3) and the
    // directory (7) do change.
    for (size_t unchanged : {0u, 4u, 5u, 6u})
        EXPECT_EQ(partition(unchanged), before_[unchanged]) << unchanged;
    EXPECT_TRUE(logged_fn("UPDTDoPatch", "NEED RESIZE THE PARTITION"));
    EXPECT_TRUE(logged("UPDTDoPatch: skip updating [RedBoot]"));
    EXPECT_TRUE(logged("UPDTDoPatch: Finish updating [rd.gz]"));
    // Tries are numbered from 0, so "[0/3]" is the verify of the first try.
    EXPECT_TRUE(logged_at("UPDTDoPatch", "Try to Verify MTD Partition(/dev/mtd2), [0/3]..."));
    EXPECT_EQ(sb_->read("/tmp/update.progress").substr(0, 6), "P:100:");
}

TEST_F(PatchTest, BackupKeepsBlanksInNamesAndCopiesEveryPartition)
{
    ASSERT_EQ(run_flash(), 0);
    // The backup files are named mtd_<partition name> with the name's blanks kept, as in
    // "mtd_RedBoot Config".
    const std::string backup = std::string(kWorkDir) + "/b@ckup/";
    const char *names[] = {"RedBoot", "zImage", "rd.gz", "AllLib.tgz", "vendor", "kivocfg", "RedBoot Config",
                           "FIS Directory"};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(sb_->read(backup + "mtd_" + names[i]), before_[i]) << names[i];
    // The paths are quoted, so a name with a blank stays one argument to dd.
    EXPECT_TRUE(logged_fn("UPDTBackupOldPartition",
                          "command=[/bin/dd if=\"/dev/mtd6\" of=\"/volume1/upd@te/b@ckup/mtd_RedBoot Config\" bs=16384]"));
}

struct FaultCase {
    const char *step;
    std::vector<std::string> faults; // simulator fault lines
    bool patched;                    // the retries saved the partition
};

// A simulator fault line: the nth call of op on target fails with errno 5.
std::string fail(const char *op, const char *target, int nth)
{
    return std::string("fault fail op=") + op + " target=" + target + " nth=" + std::to_string(nth) + " errno=5";
}
// The nth write to /dev/mtd2 has its bytes changed at offset 0x10, which only the verify step can
// find. With 7 chunk writes per try, nth 1, 8 and 15 are the first write of tries one, two and
// three.
std::string corrupt(int nth)
{
    return "fault corrupt op=write target=/dev/mtd2 nth=" + std::to_string(nth) + " offset=0x10";
}
// One failing call per try: the first tries calls of op on /dev/mtd2 fail.
std::vector<std::string> fail_first(const char *op, int tries)
{
    std::vector<std::string> lines;
    for (int nth = 1; nth <= tries; ++nth)
        lines.push_back(fail(op, "/dev/mtd2", nth));
    return lines;
}

// rd.gz, the second partition written: tries of 7 chunk writes each.
const std::vector<FaultCase> kFaultCases = {
    {"placement", {fail("mtd-modify-size", "/dev/mtd2", 1)}, false},
    {"unlock once", fail_first("mtd-unlock", 1), true},
    {"unlock twice", fail_first("mtd-unlock", 2), true},
    {"unlock thrice", fail_first("mtd-unlock", 3), false},
    {"erase once", fail_first("mtd-erase", 1), true},
    {"erase twice", fail_first("mtd-erase", 2), true},
    {"erase thrice", fail_first("mtd-erase", 3), false},
    {"write once", fail_first("mtd-write", 1), true},
    {"write twice", fail_first("mtd-write", 2), true},
    {"write thrice", fail_first("mtd-write", 3), false},
    {"verify once", {corrupt(1)}, true},
    {"verify twice", {corrupt(1), corrupt(8)}, true},
    {"verify thrice", {corrupt(1), corrupt(8), corrupt(15)}, false},
    {"FIS entry", {fail("mtd-modify-fis", "/dev/mtd7", 2)}, false},
};

// Inherits PatchTest's SetUp, so every case starts from the same flash and the same copy of it.
class FaultMatrixTest : public PatchTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultMatrixTest, RetryOrRollBack)
{
    const FaultCase &c = GetParam();
    std::string lines;
    for (const std::string &line : c.faults)
        lines += line + "\n";
    // The fault lines are added to the simulator state before the run, one per line.
    storalis::test::add_sim_state(*sb_, lines);
    const int code = run_flash();
    if (c.patched) {
        ASSERT_EQ(code, 0) << testing::PrintToString(sb_->syslog_messages());
        std::string ramdisk = grown_kernel_images()["rd.bin"];
        ramdisk.resize(5 * B, '\xFF');
        EXPECT_EQ(partition(2), ramdisk);
        // Exactly one directory-entry write for rd.gz, with base 7 * B, size 5 * B and 100000
        // bytes, and result 0, however many tries came before it.
        EXPECT_EQ(journal_count("mtd-modify-fis /dev/mtd7 name=\"rd.gz\" flash_base=0x70000 size=0x50000 "
                                "data_length=0x186A0 -> 0"),
                  1);
        EXPECT_EQ(directory()[2].flash_base, 7 * B);
    } else {
        // Otherwise the run ends with 20. Roll-back must bring back every device, and the
        // directory must decode to the records built from the setup.
        ASSERT_EQ(code, 20) << testing::PrintToString(sb_->syslog_messages());
        expect_old_flash();
        EXPECT_EQ(directory(), storalis::test::fis_records(flash_));
    }
}

// Test names may hold only letters, digits and underscores, so "unlock once" becomes
// "unlock_once".
INSTANTIATE_TEST_SUITE_P(Steps, FaultMatrixTest, ::testing::ValuesIn(kFaultCases), [](const auto &param_info) {
    std::string name = param_info.param.step;
    for (char &ch : name)
        ch = isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

TEST_F(PatchTest, ThreeFailedTriesAreLoggedWithTheDevice)
{
    // The first three erase calls on /dev/mtd2 fail, one in each try.
    storalis::test::add_sim_state(*sb_, fail_first("mtd-erase", 3)[0] + "\n" + fail_first("mtd-erase", 3)[1] + "\n" +
                                            fail_first("mtd-erase", 3)[2]);
    ASSERT_EQ(run_flash(), 20);
    EXPECT_EQ(count_logged_at("UPDTDoPatch", "Try to Update [/dev/mtd2] 3 counts failed ..."), 1);
    // "[2/3]" is the third and last try, counted from 0.
    EXPECT_EQ(count_logged_at("UPDTDoPatch", "Try to Erase MTD Partition(/dev/mtd2), [2/3]..."), 1);
    EXPECT_TRUE(logged("UPDTDoPatch: KIVOMTDErasePartition() fail"));
    EXPECT_TRUE(logged("UPDTRollBack: skip recoverying [RedBoot]"));
}

TEST_F(FlashTest, NothingToRewriteSkipsEveryRowAndWritesNoEntry)
{
    // With no images in the package, every row is skipped and no directory entry is written.
    build(storalis::test::normal_flash(), {});
    in_sandbox([] {
        enter_run();
        const auto listing = flash_test::read_listing();
        ASSERT_EQ(UPDTInitPatchInfo(listing.data(), int(listing.size())), 0);
        EXPECT_EQ(UPDTDoPatch(listing.data(), int(listing.size())), 0);
    });
    for (const char *part : {"RedBoot", "zImage", "rd.gz", "AllLib.tgz", "vendor", "kivocfg", "RedBoot Config",
                             "FIS Directory"})
        EXPECT_TRUE(logged(std::string("UPDTDoPatch: skip updating [") + part + "]")) << part;
    for (const std::string &line : journal())
        EXPECT_EQ(line.find("mtd-modify-fis"), std::string::npos) << line;
}

TEST_F(FlashTest, ImageShorterThanRecordedIsLoggedAndStillCounts)
{
    build(storalis::test::normal_flash(), {{"zImage", std::string(50000, 'k')}});
    in_sandbox([] {
        enter_run();
        const auto listing = flash_test::read_listing();
        ASSERT_EQ(UPDTInitPatchInfo(listing.data(), int(listing.size())), 0);
        // The file is shortened after UPDTInitPatchInfo has recorded its 50000 bytes. The copy
        // reads only 40000, logs the shortfall and goes on, and the directory keeps the recorded
        // 50000.
        ASSERT_EQ(truncate("/volume1/upd@te/zImage", 40000), 0);
        EXPECT_EQ(UPDTDoPatch(listing.data(), int(listing.size())), 0);
    });
    EXPECT_TRUE(logged_at("UPDTCopyFile",
                          "read file [/volume1/upd@te/zImage] only 40000 bytes, 50000 bytes needed: (0) Success."))
        << testing::PrintToString(sb_->syslog_messages());
    EXPECT_EQ(directory()[1].data_length, 50000u);
}

TEST_F(FlashTest, DirectoryEntryUnknownToTheModelFailsTheBackupBeforeAnyErase)
{
    FlashSetup flash = storalis::test::normal_flash();
    // A ninth entry, swap, goes in before kivocfg. Dropping the last entry and renaming RedBoot
    // Config keeps eight devices with the directory last.
    flash.partitions.insert(flash.partitions.begin() + 5, storalis::test::FlashPartition{"swap", 1});
    flash.partitions.pop_back(); // keep 8 devices: the directory is the last
    flash.partitions.back().name = "FIS Directory";
    build(flash, {{"zImage", "k"}});
    in_sandbox([] {
        enter_run();
        const auto listing = flash_test::read_listing();
        ASSERT_FALSE(listing.empty());
        // The backup fails at the entry it has no device path for, and the journal then shows no
        // erase.
        EXPECT_EQ(UPDTBackupOldPartition(listing.data(), int(listing.size())), -1);
    });
    EXPECT_TRUE(logged_fn("UPDTBackupOldPartition", "fail to get device path"));
    for (const std::string &line : journal())
        EXPECT_EQ(line.find("mtd-erase"), std::string::npos) << line;
}

TEST_F(FlashTest, ImageLargerThanItsFixedPartitionIsRefusedBeforeAnyErase)
{
    // vendor is one byte larger than its one-block partition (65537 against 65536), so the patch
    // is refused before any erase.
    build(storalis::test::normal_flash(), {{"vendor", std::string(B + 1, 'v')}, {"zImage", "k"}});
    in_sandbox([] {
        enter_run();
        const auto listing = flash_test::read_listing();
        ASSERT_EQ(UPDTInitPatchInfo(listing.data(), int(listing.size())), 0);
        EXPECT_EQ(UPDTDoPatch(listing.data(), int(listing.size())), -1);
    });
    EXPECT_TRUE(logged_at("UPDTDoPatch", "image [vendor] of 65537 bytes does not fit partition [vendor] of 65536 bytes"));
    for (const std::string &line : journal())
        EXPECT_EQ(line.find("mtd-erase"), std::string::npos) << line;
}

TEST_F(FlashTest, CopyAndVerifyRefuseMissingArguments)
{
    in_sandbox([] {
        // A null path, or a zero third or fourth argument, is refused with -1. A source that
        // cannot be opened is also refused, and its errno is logged.
        EXPECT_EQ(UPDTCopyFile(nullptr, "/dev/null", 1, 16384), -1);
        EXPECT_EQ(UPDTCopyFile("/etc/hostname", nullptr, 1, 16384), -1);
        EXPECT_EQ(UPDTCopyFile("/etc/hostname", "/dev/null", 0, 16384), -1);
        EXPECT_EQ(UPDTVerifyFile("/etc/hostname", "/dev/null", 1, 0), -1);
        EXPECT_EQ(UPDTVerifyFile("/nonexistent", "/dev/null", 1, 8192), -1);
    });
    EXPECT_TRUE(logged_at("UPDTVerifyFile", "open [/nonexistent] error: (2) No such file or directory."));
}

// A directory whose first record ends it is read into a block of its own: the second query
// reports no records (it is not refused for a buffer of no size) and the sequence ends with 18.
TEST_F(FlashTest, EmptyDirectoryEndsWithEighteenAfterASecondQuery)
{
    // No partition is listed in the directory, so the partition query reports no records.
    storalis::test::FlashSetup flash = storalis::test::normal_flash();
    for (storalis::test::FlashPartition &partition : flash.partitions)
        partition.in_directory = false;
    build(flash, {{"zImage", "k"}});
    const int code = sb_->call([] {
                          enter_run();
                          return UPDTFlashFis(&UPDTDriverState()->progress, nullptr);
                      }).status;
    EXPECT_EQ(code, 18);
    EXPECT_TRUE(logged_fn("main", "fail to get partition info")) << all_messages();
    EXPECT_FALSE(logged_fn("KIVOMTDGetPartitionInfo", "parameter error")) << all_messages();
    // Progress is reported as 0, and no erase is attempted.
    EXPECT_EQ(sb_->read("/tmp/update.progress").substr(0, 4), "P:0:");
    for (const std::string &line : journal())
        EXPECT_EQ(line.find("mtd-erase"), std::string::npos) << line;
}

} // namespace
