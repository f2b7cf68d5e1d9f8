// The simulated single-device flash driver: table, format and re-partition.
#include <cerrno>

#include "sim_fixture.h"

namespace kernel_test {
namespace {

// Block size used for every length in this file; partitions, formats and erase sizes are all whole
// multiples of it.
constexpr uint32_t kBlock = KERNEL_MSYS_BLOCK_SIZE;
// Starting block count of each of the eight partitions. They sum to 23, which fits inside the
// 64-block device that SetUp declares.
constexpr uint32_t kBlocks[KERNEL_MSYS_PARTITIONS] = {2, 4, 4, 8, 2, 1, 1, 1};

// Fixture that starts every test on a single-device layout with eight filled partitions.
class SingleDeviceTest : public SimTest {
protected:
    // Builds the state text and the device files together. For partition 3, the line declares
    // size=8*kBlock and data=4*kBlock, and /dev/mtd3 is filled with 8*kBlock bytes of the 'd'
    // pattern. Each partition gets its own letter, so a write that reaches the wrong partition
    // shows up in the byte checks.
    void SetUp() override
    {
        SimTest::SetUp();
        std::string text = "layout single\nsingle blocks=64\n";
        for (int i = 0; i < KERNEL_MSYS_PARTITIONS; ++i) {
            std::string device = "/dev/mtd" + std::to_string(i);
            text += "mtd " + device + " name=part" + std::to_string(i) + " size=" + std::to_string(kBlocks[i] * kBlock) +
                    " data=" + std::to_string(kBlocks[i] * kBlock / 2) + "\n";
            put(device, pattern(static_cast<char>('a' + i), kBlocks[i] * kBlock));
        }
        state(text);
    }
    // Driver table requests go through /dev/mtd0 only. EXPECT rather than ASSERT lets a failed
    // read still return the zero-initialised entries.
    std::vector<KernelMsysPartition> table()
    {
        Fd fd = open("/dev/mtd0");
        KernelMsysPartition entries[KERNEL_MSYS_PARTITIONS] = {};
        EXPECT_EQ(KernelMsysGetTable(fd.get(), entries), 0);
        return {entries, entries + KERNEL_MSYS_PARTITIONS};
    }
};

// Reading the table must report the declared lengths and leave every partition's bytes untouched.
TEST_F(SingleDeviceTest, TableListsLengthAndDataLengthOfTheEightPartitions)
{
    auto entries = table();
    for (int i = 0; i < KERNEL_MSYS_PARTITIONS; ++i) {
        EXPECT_EQ(entries[static_cast<size_t>(i)].length, kBlocks[i] * kBlock) << i;
        EXPECT_EQ(entries[static_cast<size_t>(i)].data_length, kBlocks[i] * kBlock / 2) << i;
    }
    EXPECT_EQ(last_journal(), "msys-table /dev/mtd0 -> 0");
    for (int i = 0; i < KERNEL_MSYS_PARTITIONS; ++i)
        EXPECT_EQ(get("/dev/mtd" + std::to_string(i)), pattern(static_cast<char>('a' + i), kBlocks[i] * kBlock)) << i;
}

TEST_F(SingleDeviceTest, FormatAndRepartitionLayThePartitionsOutFromZero)
{
    // These counts total 36 blocks, within the 64 just formatted.
    const uint32_t counts[KERNEL_MSYS_PARTITIONS] = {1, 2, 3, 4, 5, 6, 7, 8};
    {
        Fd fd = open("/dev/mtd0");
        ASSERT_EQ(KernelMsysFormat(fd.get(), 64), 0);
        ASSERT_EQ(KernelMsysRepartition(fd.get(), counts), 0);
    }
    // Format is the second-to-last journal entry and re-partition the last, in call order.
    EXPECT_EQ(journal()[journal().size() - 2], "msys-format /dev/mtd0 blocks=64 -> 0");
    EXPECT_EQ(last_journal(), "msys-repartition /dev/mtd0 blocks=1,2,3,4,5,6,7,8 -> 0");
    // /dev/mtdN is partition N: erased, of its new length, and written without touching the others.
    for (int i = 0; i < KERNEL_MSYS_PARTITIONS; ++i) {
        std::string device = "/dev/mtd" + std::to_string(i);
        // Each partition comes back fully erased to 0xFF at its new length, counts[i]*kBlock. For
        // example, /dev/mtd7 is 8 blocks.
        EXPECT_TRUE(same_bytes(get(device), std::string(counts[i] * kBlock, '\xFF'))) << device;
        // Uppercase patterns differ from SetUp's lowercase ones, so the checks below prove each
        // write stayed inside its own partition.
        put(device, pattern(static_cast<char>('A' + i), counts[i] * kBlock));
    }
    auto entries = table();
    for (int i = 0; i < KERNEL_MSYS_PARTITIONS; ++i) {
        std::string device = "/dev/mtd" + std::to_string(i);
        EXPECT_EQ(entries[static_cast<size_t>(i)].length, counts[i] * kBlock) << device;
        EXPECT_TRUE(same_bytes(get(device), pattern(static_cast<char>('A' + i), counts[i] * kBlock))) << device;
        Fd fd = open(device);
        KernelMtdInfo info{};
        // The MTD info of each partition agrees with the table: its size is the new length and its
        // erase size is one block.
        ASSERT_EQ(KernelMtdGetInfo(fd.get(), &info), 0);
        EXPECT_EQ(info.size, counts[i] * kBlock);
        EXPECT_EQ(info.erasesize, kBlock);
    }
    // Formatting is recorded in the state file beside the declared device size.
    EXPECT_NE(state_text().find("single blocks=64 formatted=64"), std::string::npos);
}

TEST_F(SingleDeviceTest, DataLengthFollowsWhatWasWrittenSinceTheLastLook)
{
    // Same counts as kBlocks, so partition 3 is 8 blocks and partition 2 is 4.
    const uint32_t counts[KERNEL_MSYS_PARTITIONS] = {2, 4, 4, 8, 2, 1, 1, 1};
    {
        Fd fd = open("/dev/mtd0");
        ASSERT_EQ(KernelMsysFormat(fd.get(), 64), 0);
        ASSERT_EQ(KernelMsysRepartition(fd.get(), counts), 0);
    }
    // A freshly erased partition reports no data.
    EXPECT_EQ(table()[3].data_length, 0u);
    // As "dd of=/dev/mtd3" leaves it: the file truncated to the image.
    put("/dev/mtd3", pattern('x', 5000));
    auto entries = table();
    // The table now counts the 5000 bytes written; the neighbouring partition 2 still reports 0.
    EXPECT_EQ(entries[3].data_length, 5000u);
    EXPECT_EQ(entries[2].data_length, 0u);
    // After the table read, the device reads back at its full 8-block length, with the bytes past
    // 5000 filled with 0xFF.
    EXPECT_TRUE(same_bytes(get("/dev/mtd3"), pattern('x', 5000) + std::string(8 * kBlock - 5000, '\xFF')));
}

TEST_F(SingleDeviceTest, OversizedRequestsAreRefusedAndChangeNothing)
{
    Fd fd = open("/dev/mtd0");
    // 65 is one block more than the declared 64, and 0 blocks is refused as well.
    EXPECT_EQ(KernelMsysFormat(fd.get(), 65), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(KernelMsysFormat(fd.get(), 0), -1);
    EXPECT_EQ(errno, EINVAL);
    // 60 + 7 = 67 blocks, three more than the device holds.
    const uint32_t too_many[KERNEL_MSYS_PARTITIONS] = {60, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(KernelMsysRepartition(fd.get(), too_many), -1);
    EXPECT_EQ(errno, EINVAL);
    // In 32-bit arithmetic, 0xFFFFFFFF + 0xFFFFFFFF + 6 wraps to 4, which would seem to fit. The
    // request must still be refused.
    const uint32_t huge[KERNEL_MSYS_PARTITIONS] = {0xFFFFFFFF, 0xFFFFFFFF, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(KernelMsysRepartition(fd.get(), huge), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(KernelMsysRepartition(fd.get(), nullptr), -1);
    EXPECT_EQ(errno, EFAULT);
    // None of the refused calls changed anything: partition 1 keeps its 4 blocks and its 'b'
    // bytes.
    auto entries = table();
    EXPECT_EQ(entries[1].length, 4 * kBlock);
    EXPECT_TRUE(same_bytes(get("/dev/mtd1"), pattern('b', 4 * kBlock)));
}

// On any device but /dev/mtd0 the single-device requests fail with ENOTTY. So do the resize
// request and the FIS directory request, which take a host path and a descriptor respectively.
TEST_F(SingleDeviceTest, DriverRequestsAnswerOnlyOnTheFirstDevice)
{
    Fd fd = open("/dev/mtd1");
    KernelMsysPartition entries[KERNEL_MSYS_PARTITIONS];
    EXPECT_EQ(KernelMsysGetTable(fd.get(), entries), -1);
    EXPECT_EQ(errno, ENOTTY);
    EXPECT_EQ(KernelMsysFormat(fd.get(), 64), -1);
    EXPECT_EQ(errno, ENOTTY);
    EXPECT_EQ(KernelMtdModifyPartitionSize(host("/dev/mtd1").c_str(), 0, kBlock), -1);
    EXPECT_EQ(errno, ENOTTY);
    KernelFisEntryUpdate entry{};
    EXPECT_EQ(KernelMtdModifyFisEntry(fd.get(), &entry), -1);
    EXPECT_EQ(errno, ENOTTY);
}

TEST_F(SingleDeviceTest, InjectedDriverFaultsFailTheirCallOnly)
{
    std::string text = state_text();
    // One fault per driver operation, each set for the first call only (nth=1). Each fault fails
    // that call with errno 5, which the checks below expect to surface as EIO.
    for (const char *op : {"msys-table", "msys-format", "msys-repartition"})
        text += std::string("fault fail op=") + op + " target=/dev/mtd0 nth=1 errno=5\n";
    // The faults are appended to the fixture's state, so the layout stays the same.
    put_file(state_path(), text);
    Fd fd = open("/dev/mtd0");
    KernelMsysPartition entries[KERNEL_MSYS_PARTITIONS] = {};
    EXPECT_EQ(KernelMsysGetTable(fd.get(), entries), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(last_journal(), "msys-table /dev/mtd0 -> -1 errno=5 fault");
    // The failed format leaves partition 1's bytes untouched.
    EXPECT_EQ(KernelMsysFormat(fd.get(), 64), -1);
    EXPECT_TRUE(same_bytes(get("/dev/mtd1"), pattern('b', 4 * kBlock)));
    // A format that succeeds followed by a re-partition that fails leaves no partition.
    EXPECT_EQ(KernelMsysFormat(fd.get(), 64), 0);
    EXPECT_EQ(KernelMsysRepartition(fd.get(), kBlocks), -1);
    EXPECT_EQ(errno, EIO);
    // The successful format removed every partition, and the failed re-partition added none back,
    // so all lengths are zero and /dev/mtd3's file is empty.
    auto after = table();
    for (const auto &entry : after)
        EXPECT_EQ(entry.length, 0u);
    EXPECT_EQ(fs::file_size(host("/dev/mtd3")), 0u);
    // The re-partition fault is spent too, so a retry restores the layout.
    EXPECT_EQ(KernelMsysRepartition(fd.get(), kBlocks), 0);
    EXPECT_EQ(table()[3].length, 8 * kBlock);
}

TEST_F(SimTest, FullSizeDeviceTakes967BlocksAndNoMore)
{
    // No "single blocks=" line here, so the format limit is KERNEL_MSYS_BLOCKS.
    std::string text = "layout single\n";
    for (int i = 0; i < KERNEL_MSYS_PARTITIONS; ++i)
        text += "mtd /dev/mtd" + std::to_string(i) + " name=p" + std::to_string(i) + " size=16384\n";
    state(text);
    // The device files must exist before /dev/mtd0 can be opened.
    ASSERT_EQ(KernelSimSync(), 0);  // creates the device files
    Fd fd = open("/dev/mtd0");
    EXPECT_EQ(KernelMsysFormat(fd.get(), KERNEL_MSYS_BLOCKS + 1), -1);
    EXPECT_EQ(errno, EINVAL);
    ASSERT_EQ(KernelMsysFormat(fd.get(), KERNEL_MSYS_BLOCKS), 0);
    // 900 + 60 + 2 + 5 = 967 blocks, accepted after the full-size format.
    const uint32_t all[KERNEL_MSYS_PARTITIONS] = {900, 60, 2, 1, 1, 1, 1, 1};
    ASSERT_EQ(KernelMsysRepartition(fd.get(), all), 0);
    // The device file of partition 0 grows to the new length.
    EXPECT_EQ(fs::file_size(host("/dev/mtd0")), 900u * kBlock);
    // One block more, 968 in all, is refused.
    const uint32_t one_more[KERNEL_MSYS_PARTITIONS] = {900, 61, 2, 1, 1, 1, 1, 1};
    EXPECT_EQ(KernelMsysRepartition(fd.get(), one_more), -1);
    EXPECT_EQ(errno, EINVAL);
    uint32_t word = 0;
    ASSERT_EQ(KernelFlashLayoutQuery(&word), 0);
    // The layout word marks this as a single-device layout.
    EXPECT_EQ(word & KERNEL_FLASH_LAYOUT_SINGLE_DEVICE, 1u);
}

}  // namespace
}  // namespace kernel_test
