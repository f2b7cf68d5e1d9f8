// The patch plan: block counts from the FIS directory and the package, balancing erase blocks
// towards short partitions and laying the partitions out again.
#include <string>
#include <vector>

#include <sdk/error.h>

#include "flash_fixture.h"

namespace {

using flash_test::enter_run;
using flash_test::FlashTest;
using storalis::test::FlashSetup;

constexpr uint32_t B = 0x10000; // erase block of these plans

// balance counts spare erase blocks when positive and missing ones when negative. delta is the
// change in blocks the balancing makes. fneedupdate marks rows whose place or size changed.
struct Row {
    const char *part;
    uint32_t start;
    uint32_t size;
    int32_t balance;
    int32_t delta = 0;
    int32_t fneedupdate = 0;
};

// failure is the log text expected when result is -1. The test name comes from the index, not from
// what.
struct AdjustCase {
    const char *what;
    std::vector<Row> rows;
    int result;
    std::vector<Row> expected; // empty: rows unchecked
    const char *failure = "negative balance";
};

// The normal-class table, 23 blocks of flash, with the balances a case gives.
std::vector<Row> normal(int32_t redboot, int32_t zimage, int32_t rd, int32_t alllib, int32_t vendor = 0,
                        int32_t kivocfg = 0)
{
    // In order, the partitions hold 2, 4, 6, 6, 1, 2, 1 and 1 blocks, for 23 in all. The last two
    // rows always start with a balance of 0.
    return {{"RedBoot", 0, 2 * B, redboot},      {"zImage", 2 * B, 4 * B, zimage}, {"rd.gz", 6 * B, 6 * B, rd},
            {"AllLib.tgz", 12 * B, 6 * B, alllib}, {"vendor", 18 * B, B, vendor},   {"kivocfg", 19 * B, 2 * B, kivocfg},
            {"RedBoot Config", 21 * B, B, 0},      {"FIS Directory", 22 * B, B, 0}};
}

// First case: zImage is one block short and AllLib.tgz has the largest balance (3). zImage grows
// to 5 blocks, rd.gz moves up by one block without changing size, and AllLib.tgz starts one block
// later with 5 blocks, so it still ends at block 18.
const std::vector<AdjustCase> kAdjustCases = {
    {"kernel takes one block from the libraries and moves what lies between",
     normal(1, -1, 2, 3),
     0,
     {{"RedBoot", 0, 2 * B, 1},
      {"zImage", 2 * B, 5 * B, 0, 1, 1},
      {"rd.gz", 7 * B, 6 * B, 2, 0, 1},
      {"AllLib.tgz", 13 * B, 5 * B, 2, -1, 1},
      {"vendor", 18 * B, B, 0},
      {"kivocfg", 19 * B, 2 * B, 0},
      {"RedBoot Config", 21 * B, B, 0},
      {"FIS Directory", 22 * B, B, 0}}},
    {"two short rows each take from the greatest balance, a tie keeps the earlier row",
     normal(2, -1, -1, 2),
     0,
     {{"RedBoot", 0, 1 * B, 1, -1, 1},
      {"zImage", 1 * B, 5 * B, 0, 1, 1},
      {"rd.gz", 6 * B, 7 * B, 0, 1, 1},
      {"AllLib.tgz", 13 * B, 5 * B, 1, -1, 1},
      {"vendor", 18 * B, B, 0},
      {"kivocfg", 19 * B, 2 * B, 0},
      {"RedBoot Config", 21 * B, B, 0},
      {"FIS Directory", 22 * B, B, 0}}},
    {"a fixed partition takes blocks in the balancing but keeps its place in the layout",
     normal(0, 0, 1, 3, -1),
     0,
     {{"RedBoot", 0, 2 * B, 0},
      {"zImage", 2 * B, 4 * B, 0},
      {"rd.gz", 6 * B, 6 * B, 1},
      {"AllLib.tgz", 12 * B, 5 * B, 2, -1, 1},
      {"vendor", 18 * B, B, 0, 1, 0},
      {"kivocfg", 19 * B, 2 * B, 0},
      {"RedBoot Config", 21 * B, B, 0},
      {"FIS Directory", 22 * B, B, 0}}},
    {"fixed partitions never give blocks away", normal(0, -1, 0, 0, 0, 5), -1, {}},
    {"a partition grown to the whole 32-bit address space does not fit (its size would wrap to 0)",
     {{"zImage", 0, 0xFFFF0000u, -1}, {"rd.gz", 0, B, 1}},
     -1,
     {},
     "partition [zImage] would lie outside the flash"},
    {"a long shortage takes one block at a time from whichever row has most",
     normal(1, -6, 3, 4),
     0,
     {{"RedBoot", 0, 1 * B, 0, -1, 1},
      {"zImage", 1 * B, 10 * B, 0, 6, 1},
      {"rd.gz", 11 * B, 4 * B, 1, -2, 1},
      {"AllLib.tgz", 15 * B, 3 * B, 1, -3, 1},
      {"vendor", 18 * B, B, 0},
      {"kivocfg", 19 * B, 2 * B, 0},
      {"RedBoot Config", 21 * B, B, 0},
      {"FIS Directory", 22 * B, B, 0}}},
};

class AdjustTest : public FlashTest, public ::testing::WithParamInterface<AdjustCase> {};

TEST_P(AdjustTest, BalancesAndLaysOut)
{
    const AdjustCase &c = GetParam();
    in_sandbox([&c] {
        // The global erase block size must match B so that block counts match the table.
        gEraseBlockSize = B;
        // The plan has room for one row more than the maximum, and the rows a case does not fill
        // stay zeroed.
        UPDT_PATCH_INFO plan[UPDT_MAX_PATCH_ROWS + 1] = {};
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const Row &r = c.rows[i];
            plan[i] = {r.part, r.part, r.start, 0, r.size, r.balance, r.delta, r.fneedupdate};
        }
        // ASSERT returns only from the lambda, so on a wrong result no rows are checked.
        ASSERT_EQ(ErrUPDTAdjustPartitionSize(plan, int(c.rows.size())), c.result);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const Row &e = c.expected[i];
            SCOPED_TRACE(e.part);
            EXPECT_EQ(plan[i].start, e.start);
            EXPECT_EQ(plan[i].size, e.size);
            EXPECT_EQ(plan[i].balance, e.balance);
            EXPECT_EQ(plan[i].delta, e.delta);
            EXPECT_EQ(plan[i].fneedupdate, e.fneedupdate);
        }
    });
    // The failure log is checked after the sandbox run, only for cases that expect -1.
    if (c.result != 0) {
        EXPECT_TRUE(logged_fn("ErrUPDTAdjustPartitionSize", c.failure));
    }
}

INSTANTIATE_TEST_SUITE_P(Plans, AdjustTest, ::testing::ValuesIn(kAdjustCases), [](const auto &param_info) {
    return "case" + std::to_string(param_info.index);
});

TEST_F(FlashTest, NamesMatchCaseInsensitively)
{
    in_sandbox([] {
        enter_run();
        FIS_DIR_ENTRY listing[2] = {};
        strcpy(listing[0].name, "zImage");
        // No terminator is copied, but the zeroed array ends the name anyway.
        memcpy(listing[1].name, "FIS directory", 13);
        // Names match whatever their case; an unknown name or nullptr gives -1, and the unknown
        // name is logged.
        EXPECT_EQ(GetIdxByName("FIS Directory", listing, 2), 1);
        EXPECT_EQ(GetIdxByName("ZIMAGE", listing, 2), 0);
        EXPECT_EQ(GetIdxByName("rd.gz", listing, 2), -1);
        EXPECT_EQ(GetIdxByName(nullptr, listing, 2), -1);
        EXPECT_STREQ(SzUPDTGetDeviceByName("fis DIRECTORY"), "/dev/mtd7");
        EXPECT_EQ(SzUPDTGetDeviceByName("swap"), nullptr);
        // Only these exact names count as fixed, whatever their case; "RedBoot Config2" and "" do
        // not.
        for (const char *fixed : {"kivocfg", "VENDOR", "RedBoot Config", "fis directory"})
            EXPECT_EQ(UPDTIsFixedPartition(fixed), 1) << fixed;
        for (const char *movable : {"RedBoot", "zImage", "rd.gz", "AllLib.tgz", "RedBoot Config2", ""})
            EXPECT_EQ(UPDTIsFixedPartition(movable), 0) << movable;
        UPDT_PATCH_INFO plan[2] = {};
        // A resize is needed when a row within the given count has a negative balance; a count of
        // 1 leaves row 1 out.
        EXPECT_EQ(UPDTNeedResize(plan, 2), 0);
        plan[1].balance = -1;
        EXPECT_EQ(UPDTNeedResize(plan, 2), 1);
        EXPECT_EQ(UPDTNeedResize(plan, 1), 0);
    });
    EXPECT_TRUE(logged_fn("GetIdxByName", "unknown partition name [rd.gz]"));
    EXPECT_TRUE(logged_fn("SzUPDTGetDeviceByName", "unknown partition name [swap]"));
}

// ---- the plan from the flash and the package ----

struct ImageCase {
    size_t zimage_bytes;
    int32_t balance; // zImage holds 2 blocks of 131072 bytes
};

class BlockRoundingTest : public FlashTest, public ::testing::WithParamInterface<ImageCase> {};

// zImage holds 2 blocks of 131072 bytes. 131072 bytes need 1 block, so the balance is 1. 131073
// and 262144 need 2, so it is 0. 262145 needs 3, so it is -1 and a resize is needed.
TEST_P(BlockRoundingTest, ImageNeedsWholeEraseBlocks)
{
    FlashSetup flash = storalis::test::normal_flash();
    flash.erase_block = 131072;
    // Partition 1 is zImage.
    flash.partitions[1].blocks = 2;
    build(flash, {{"zImage", std::string(GetParam().zimage_bytes, 'k')}});
    const ImageCase c = GetParam();
    in_sandbox([&c] {
        enter_run();
        const auto listing = flash_test::read_listing();
        ASSERT_EQ(UPDTInitPatchInfo(listing.data(), int(listing.size())), 0);
        EXPECT_EQ(gEraseBlockSize, 131072u);
        EXPECT_EQ(UPDTPlanRows()[1].datalen, c.zimage_bytes);
        EXPECT_EQ(UPDTPlanRows()[1].fneedupdate, 1);
        EXPECT_EQ(UPDTPlanRows()[1].balance, c.balance);
        EXPECT_EQ(UPDTNeedResize(UPDTPlanRows(), UPDTState()->nPatchInfo), c.balance < 0 ? 1 : 0);
    });
}

INSTANTIATE_TEST_SUITE_P(EdgeOfABlock, BlockRoundingTest,
                         ::testing::Values(ImageCase{131072, 1}, ImageCase{131073, 0}, ImageCase{262144, 0},
                                           ImageCase{262145, -1}));

TEST_F(FlashTest, PartitionWithoutImageKeepsItsDataLengthAndCountsItsBlocks)
{
    FlashSetup flash = storalis::test::normal_flash();
    flash.partitions[3].data_length = 5 * 65536 + 1; // AllLib.tgz: 6 blocks, 6 needed
    build(flash, {{"zImage", "new kernel"}});
    in_sandbox([] {
        enter_run();
        const auto listing = flash_test::read_listing();
        ASSERT_EQ(UPDTInitPatchInfo(listing.data(), int(listing.size())), 0);
        const UPDT_PATCH_INFO &lib = UPDTPlanRows()[3];
        EXPECT_EQ(lib.datalen, 5u * 65536 + 1);
        EXPECT_EQ(lib.size, 6u * 65536);
        EXPECT_EQ(lib.start, 12u * 65536);
        EXPECT_EQ(lib.fneedupdate, 0);
        EXPECT_EQ(lib.balance, 0);
        EXPECT_EQ(UPDTPlanRows()[1].fneedupdate, 1);
    });
    EXPECT_TRUE(logged_fn("UPDTInitPatchInfo", "file [AllLib.tgz] not included in the patch package ")) << testing::PrintToString(sb_->syslog_messages());
    EXPECT_TRUE(logged("flashsize = 0x00150000, eraseblock = 0x00010000")) << testing::PrintToString(sb_->syslog_messages());
    // zImage starts at block 2 (0x20000). Its 10-byte image fills 1 of its 4 blocks, so the
    // balance is 3.
    EXPECT_TRUE(logged("PATCHINFO: part[zImage] file[zImage] start = [0x00020000] size[0x262144] "
                       "datalen=[0x0000000A] nblock[1] balance[3] fneedupdate[1]"));
}

TEST_F(FlashTest, TableRowMissingFromTheDirectoryFailsThePlan)
{
    FlashSetup flash = storalis::test::normal_flash();
    // AllLib.tgz is dropped from the directory, so looking up row 3 fails.
    flash.partitions[3].in_directory = false;
    build(flash, {});
    in_sandbox([] {
        enter_run();
        const auto listing = flash_test::read_listing();
        EXPECT_EQ(UPDTInitPatchInfo(listing.data(), int(listing.size())), -1);
    });
    EXPECT_TRUE(logged_fn("UPDTInitPatchInfo", "get idx of partition 3 [AllLib.tgz] fail"));
}

TEST_F(FlashTest, ImagesLargerThanTheFlashFailThePlan)
{
    // This image alone is 23 blocks, the size of the whole flash.
    build(storalis::test::normal_flash(), {{"AllLib.tgz", std::string(23 * 65536, 'L')}});
    in_sandbox([] {
        enter_run();
        const auto listing = flash_test::read_listing();
        EXPECT_EQ(UPDTInitPatchInfo(listing.data(), int(listing.size())), -1);
    });
    EXPECT_TRUE(logged_fn("UPDTInitPatchInfo", "the binary size exceeds flash size limit(total = 33)"));
}

// Listings that flash could hold but that describe no usable flash.
struct BadListingCase {
    const char *what;
    std::vector<storalis::test::FisRecord> records;
    std::vector<std::string> unterminated; // names that fill all 16 bytes
    std::string message;
};

std::vector<storalis::test::FisRecord> usable_listing()
{
    std::vector<storalis::test::FisRecord> records;
    // A fresh copy of the usable records, which each case below changes in one field.
    for (const auto &r : storalis::test::fis_records(storalis::test::normal_flash()))
        records.push_back(r);
    return records;
}

TEST_F(FlashTest, DirectoriesThatDescribeNoFlashFailThePlan)
{
    std::vector<BadListingCase> cases;
    {
        auto records = usable_listing();
        records[7].flash_base = records[1].flash_base; // FIS Directory not after the kernel
        cases.push_back({"directory before kernel", records, {}, "flashsize == 0"});
    }
    {
        auto records = usable_listing();
        // A directory partition of size zero gives a flash size of 0.
        records[7].size = 0;
        cases.push_back({"empty directory partition", records, {}, "flashsize == 0"});
    }
    {
        auto records = usable_listing();
        records[7].flash_base = 0xFFFF0000;
        records[7].size = 0x20000; // ends past 4 GiB
        cases.push_back({"address overflow", records, {}, "FIS Directory ends beyond the flash address space"});
    }
    {
        auto records = usable_listing();
        records[3].data_length = 0xFFFFFFFF; // no image: its old data counts
        cases.push_back({"huge data length", records, {}, "the binary size exceeds flash size limit(total = 65546)"});
    }
    {
        auto records = usable_listing();
        // The name fills all 16 bytes with no terminator, so it no longer matches "zImage".
        cases.push_back({"unterminated names", records, {"zImageXXXXXXXXXX"}, "get idx of partition 1 [zImage] fail"});
    }
    {
        // What a resize interrupted after zImage's entry leaves: zImage grown over rd.gz's first block.
        auto records = usable_listing();
        records[1].size += 65536;
        cases.push_back({"overlapping partitions", records, {}, "partitions [zImage] and [rd.gz] overlap"});
    }
    {
        auto records = usable_listing();
        // A size this large runs past the FIS directory.
        records[3].size = 0xFFFFFFFF;
        cases.push_back({"partition past the FIS directory", records, {}, "partition [AllLib.tgz] lies outside the flash"});
    }
    {
        auto records = usable_listing();
        // RedBoot Config is placed right after the end of the FIS directory.
        records[6].flash_base = records[7].flash_base + records[7].size;
        cases.push_back({"partition after the FIS directory", records, {},
                         "partition [RedBoot Config] lies outside the flash"});
    }
    {
        auto records = usable_listing();
        records[0].flash_base = 0xFFFFF000;
        records[0].size = 0x2000; // wraps past 4 GiB
        cases.push_back({"partition wrapping the address space", records, {}, "partition [RedBoot] lies outside the flash"});
    }
    for (const BadListingCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new sandbox, so its logs and files do not mix with those of the case
        // before.
        sb_ = std::make_unique<storalis::test::Sandbox>();
        build(storalis::test::normal_flash(), {});
        in_sandbox([&c] {
            enter_run();
            std::vector<FIS_DIR_ENTRY> listing(c.records.size());
            for (size_t i = 0; i < c.records.size(); ++i) {
                // Each record is encoded to raw bytes and copied over an entry, so the entries may
                // hold values the fixture would never build.
                const std::string bytes = storalis::test::encode_fis_record(c.records[i]);
                memcpy(&listing[i], bytes.data(), sizeof(FIS_DIR_ENTRY));
            }
            for (const std::string &name : c.unterminated) {
                for (auto &entry : listing) {
                    // The first 6 characters pick the zImage entry, and all 16 bytes are then
                    // overwritten, terminator included.
                    if (strncmp(entry.name, name.c_str(), 6) == 0)
                        memcpy(entry.name, name.data(), 16);
                }
            }
            EXPECT_EQ(UPDTInitPatchInfo(listing.data(), int(listing.size())), -1);
        });
        EXPECT_TRUE(logged_fn("UPDTInitPatchInfo", c.message)) << testing::PrintToString(sb_->syslog_messages());
    }
}

TEST_F(FlashTest, DeviceInfoFailureFailsThePlan)
{
    build(storalis::test::normal_flash(), {});
    storalis::test::add_sim_state(*sb_, "fault fail op=mtd-info target=/dev/mtd7 nth=1 errno=5");
    in_sandbox([] {
        enter_run();
        const auto listing = flash_test::read_listing();
        ASSERT_FALSE(listing.empty());
        EXPECT_EQ(UPDTInitPatchInfo(listing.data(), int(listing.size())), -1);
    });
    EXPECT_TRUE(logged_fn("UPDTInitPatchInfo", "fail to get device info"));
}

} // namespace
