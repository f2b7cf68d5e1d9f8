// The simulated MTD requests of the FIS-directory layout.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim_fixture.h"

namespace kernel_test {
namespace {

// Size and erase size come from mtd1's state line; type and flags are checked against fixed
// values.
TEST_F(FisFlashTest, GetInfoReportsThePartition)
{
    Fd fd = open("/dev/mtd1", O_RDONLY);
    KernelMtdInfo info{};
    ASSERT_EQ(KernelMtdGetInfo(fd.get(), &info), 0);
    EXPECT_EQ(info.type, 3);
    EXPECT_EQ(info.flags, 0xC00u);
    EXPECT_EQ(info.size, 0x3000u);
    EXPECT_EQ(info.erasesize, 0x1000u);
    EXPECT_EQ(last_journal(), "mtd-info /dev/mtd1 -> 0");
}

// The directory file is 0x500 bytes; the first call pads it to 0x1000 with 0xFF. mtd1, already
// full size, is left as it was.
TEST_F(FisFlashTest, FirstCallPadsShortDeviceFilesWithErasedBytes)
{
    Fd fd = open("/dev/mtd3", O_RDONLY);
    KernelMtdInfo info{};
    ASSERT_EQ(KernelMtdGetInfo(fd.get(), &info), 0);
    EXPECT_TRUE(same_bytes(get("/dev/mtd3"), directory() + std::string(0x1000 - directory().size(), '\xFF')));
    EXPECT_TRUE(same_bytes(get("/dev/mtd1"), pattern('Z', 0x3000)));
}

// "RedBoot image" is 13 bytes, so 0x1000 - 13 erased bytes follow it. mtd1 has no content file and
// starts all 0xFF. The state is written back with the content path quoted.
TEST_F(SimTest, MissingDeviceFilesStartFromTheirContentFileOrErased)
{
    put_file(dir_ / "images" / "redboot.bin", "RedBoot image");
    state("mtd /dev/mtd0 name=RedBoot address=0 size=0x1000 erase=0x1000 content=images/redboot.bin\n"
          "mtd /dev/mtd1 name=\"FIS Directory\" address=0x1000 size=0x1000 erase=0x1000 fis=1\n");
    ASSERT_EQ(KernelSimSync(), 0);
    EXPECT_TRUE(same_bytes(get("/dev/mtd0"), "RedBoot image" + std::string(0x1000 - 13, '\xFF')));
    EXPECT_TRUE(same_bytes(get("/dev/mtd1"), std::string(0x1000, '\xFF')));
    EXPECT_NE(state_text().find(" content=\"images/redboot.bin\"\n"), std::string::npos);
}

// A file with no partition line: device requests fail with ENOTTY, and the journal shows its
// device as "?".
TEST_F(FisFlashTest, RequestsOnAFileThatIsNoPartitionFailAsOnAPlainFile)
{
    put("/dev/sda1", "data");
    Fd fd = open("/dev/sda1");
    KernelMtdInfo info{};
    EXPECT_EQ(KernelMtdGetInfo(fd.get(), &info), -1);
    EXPECT_EQ(errno, ENOTTY);
    EXPECT_EQ(KernelMtdErase(fd.get(), 0, 0x1000), -1);
    EXPECT_EQ(errno, ENOTTY);
    EXPECT_EQ(last_journal(), "mtd-erase ? start=0x0 length=0x1000 -> -1 errno=25");
    EXPECT_EQ(KernelMtdWrite(fd.get(), "DA", 2), 2);  // a plain file is written as it is
    EXPECT_EQ(get("/dev/sda1"), "DAta");
    // A descriptor of -1 fails too; only the null output pointer's errno, EFAULT, is checked.
    EXPECT_EQ(KernelMtdGetInfo(-1, &info), -1);
    EXPECT_EQ(KernelMtdGetInfo(fd.get(), nullptr), -1);
    EXPECT_EQ(errno, EFAULT);
}

// One erase request on mtd1 and the errno expected from it.
struct EraseCase {
    uint32_t start;
    uint32_t length;
    int err;  // 0: succeeds
};

class EraseRange : public FisFlashTest, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(EraseRange, ErasesExactlyTheRangeOrRefusesIt)
{
    const EraseCase &c = GetParam();
    Fd fd = open("/dev/mtd1");
    errno = 0;
    // On success only [start, start+length) becomes 0xFF. On failure nothing changes. The
    // neighbouring partitions never change.
    EXPECT_EQ(KernelMtdErase(fd.get(), c.start, c.length), c.err ? -1 : 0);
    std::string expected = pattern('Z', 0x3000);
    if (c.err)
        EXPECT_EQ(errno, c.err);
    else
        expected.replace(c.start, c.length, std::string(c.length, '\xFF'));
    EXPECT_TRUE(same_bytes(get("/dev/mtd1"), expected));
    EXPECT_TRUE(same_bytes(get("/dev/mtd0"), pattern('R', 0x2000)));
    EXPECT_TRUE(same_bytes(get("/dev/mtd2"), pattern('D', 0x3000)));
}

// Three aligned ranges inside the 0x3000 partition succeed. An unaligned start (0x800), an
// unaligned length (0x1800), a range past the end (0x4000), and a start at the end (0x3000) fail.
// 0xFFFFF000 + 0x2000 wraps in 32 bits to 0x1000 and must still be refused.
INSTANTIATE_TEST_SUITE_P(Ranges, EraseRange,
                         ::testing::Values(EraseCase{0, 0x3000, 0}, EraseCase{0x1000, 0x1000, 0},
                                           EraseCase{0x2000, 0x1000, 0}, EraseCase{0x800, 0x1000, EINVAL},
                                           EraseCase{0, 0x1800, EINVAL}, EraseCase{0, 0x4000, EINVAL},
                                           EraseCase{0x3000, 0x1000, EINVAL}, EraseCase{0xFFFFF000, 0x2000, EINVAL}));

// The lock is taken in its own scope so its descriptor is closed. The state line then records
// locked=1, so the lock outlives the descriptor and any later process.
TEST_F(FisFlashTest, LockStateGuardsEraseAndWriteAndOutlivesTheProcess)
{
    {
        Fd fd = open("/dev/mtd2");
        ASSERT_EQ(KernelMtdLock(fd.get(), 0, 0x3000), 0);
    }
    EXPECT_NE(state_text().find("mtd \"/dev/mtd2\" name=\"rd.gz\" address=0x5000 size=0x3000 erase=0x1000 fis=0 locked=1"),
              std::string::npos);
    Fd fd = open("/dev/mtd2");
    EXPECT_EQ(KernelMtdErase(fd.get(), 0, 0x3000), -1);
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(KernelMtdWrite(fd.get(), "x", 1), -1);
    EXPECT_EQ(errno, EROFS);
    EXPECT_TRUE(same_bytes(get("/dev/mtd2"), pattern('D', 0x3000)));
    ASSERT_EQ(KernelMtdUnlock(fd.get(), 0, 0x3000), 0);
    EXPECT_EQ(KernelMtdErase(fd.get(), 0, 0x3000), 0);
    EXPECT_TRUE(same_bytes(get("/dev/mtd2"), std::string(0x3000, '\xFF')));
    // 0x2000 + 0x2000 = 0x4000 passes the partition's 0x3000 end, so the lock is refused with
    // EINVAL (errno=22 in the journal).
    EXPECT_EQ(KernelMtdLock(fd.get(), 0x2000, 0x2000), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(journal().back(), "mtd-lock /dev/mtd2 start=0x2000 length=0x2000 -> -1 errno=22");
}

// At 0x2FFE only two bytes are left. The first write is cut to 2. The next starts at the end and
// fails with ENOSPC, and the file stays 0x3000 bytes.
TEST_F(FisFlashTest, PortWriteStopsAtTheEndOfThePartition)
{
    Fd fd = open("/dev/mtd1", O_WRONLY);
    ASSERT_EQ(::lseek(fd.get(), 0x2FFE, SEEK_SET), 0x2FFE);
    EXPECT_EQ(KernelMtdWrite(fd.get(), "abcd", 4), 2);
    EXPECT_EQ(last_journal(), "mtd-write /dev/mtd1 offset=0x2FFE count=4 -> 2");
    EXPECT_EQ(KernelMtdWrite(fd.get(), "abcd", 4), -1);
    EXPECT_EQ(errno, ENOSPC);
    std::string bytes = get("/dev/mtd1");
    ASSERT_EQ(bytes.size(), 0x3000u);
    EXPECT_EQ(bytes.substr(0x2FFE), "ab");
}

TEST_F(FisFlashTest, ModifyPartitionSizeMakesTheDeviceCoverExactlyTheNewExtent)
{
    const std::string z = pattern('Z', 0x3000), d = pattern('D', 0x3000);
    Fd zimage = open("/dev/mtd1");
    // Growing zImage to 0x2000..0x6000 appends rd.gz's first block (flash 0x5000..0x6000) to the
    // device file.
    ASSERT_EQ(KernelMtdModifyPartitionSize(host("/dev/mtd1").c_str(), 0x2000, 0x4000), 0);
    EXPECT_TRUE(same_bytes(get("/dev/mtd1"), z + d.substr(0, 0x1000)));
    KernelMtdInfo info{};
    // The descriptor opened before the resize reports the new size.
    ASSERT_EQ(KernelMtdGetInfo(zimage.get(), &info), 0);
    EXPECT_EQ(info.size, 0x4000u);

    // The grown zImage is erased and rewritten through its (still open) descriptor.
    const std::string c = pattern('C', 0x4000);
    ASSERT_EQ(KernelMtdErase(zimage.get(), 0, 0x4000), 0);
    ASSERT_EQ(::pwrite(zimage.get(), c.data(), c.size(), 0), static_cast<ssize_t>(c.size()));

    // rd.gz was not written since: the flash keeps zImage's bytes where they overlap.
    ASSERT_EQ(KernelSimSync(), 0);
    // The sync carries the pwrite, which bypassed the port, onto flash. rd.gz's first block now
    // holds the last 0x1000 bytes of c.
    EXPECT_TRUE(same_bytes(get("/dev/mtd2"), c.substr(0x3000) + d.substr(0x1000)));

    // rd.gz moves to 0x6000..0x8000, dropping the block it shared with zImage.
    ASSERT_EQ(KernelMtdModifyPartitionSize(host("/dev/mtd2").c_str(), 0x6000, 0x2000), 0);
    EXPECT_TRUE(same_bytes(get("/dev/mtd2"), d.substr(0x1000)));
    EXPECT_TRUE(same_bytes(get("/dev/mtd1"), c));

    // Bytes outside a shrunk extent stay on flash.
    ASSERT_EQ(KernelMtdModifyPartitionSize(host("/dev/mtd1").c_str(), 0x2000, 0x3000), 0);
    EXPECT_TRUE(same_bytes(get("/dev/mtd1"), c.substr(0, 0x3000)));
    // Regrowing returns the bytes still on flash beyond the shrunk extent, not erased bytes.
    ASSERT_EQ(KernelMtdModifyPartitionSize(host("/dev/mtd1").c_str(), 0x2000, 0x4000), 0);
    EXPECT_TRUE(same_bytes(get("/dev/mtd1"), c));
    EXPECT_TRUE(same_bytes(get("/dev/mtd0"), pattern('R', 0x2000)));
    EXPECT_EQ(journal().back(), "mtd-modify-size /dev/mtd1 address=0x2000 length=0x4000 -> 0");

    // The placement persists for later processes.
    EXPECT_NE(state_text().find("name=\"rd.gz\" address=0x6000 size=0x2000"), std::string::npos);
}

// The sync first takes the full patterns onto flash. Truncating mtd2 to "new" and resizing to the
// same extent keeps "new" for the first 3 bytes and takes the rest from flash.
TEST_F(FisFlashTest, ShortDeviceFileKeepsTheFlashBeyondItsEnd)
{
    ASSERT_EQ(KernelSimSync(), 0);
    // dd to a regular file truncates it: the partition's tail keeps its old bytes.
    put("/dev/mtd2", "new");
    ASSERT_EQ(KernelMtdModifyPartitionSize(host("/dev/mtd2").c_str(), 0x5000, 0x3000), 0);
    EXPECT_TRUE(same_bytes(get("/dev/mtd2"), "new" + pattern('D', 0x3000).substr(3)));
}

TEST_F(FisFlashTest, ModifyPartitionSizeBeyondTheFlashIsRefused)
{
    // Flash ends at 0x9000 (mtd3 at 0x8000 plus 0x1000), so 0x8000 + 0x2000 is out of range.
    // 0xFFFFF000 + 0x2000 wraps in 32 bits and is refused as well.
    EXPECT_EQ(KernelMtdModifyPartitionSize(host("/dev/mtd2").c_str(), 0x8000, 0x2000), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(KernelMtdModifyPartitionSize(host("/dev/mtd2").c_str(), 0xFFFFF000, 0x2000), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(same_bytes(get("/dev/mtd2"), pattern('D', 0x3000)));
}

TEST_F(FisFlashTest, ModifyFisEntryRewritesOnlyTheThreeFieldsOfThatRecord)
{
    Fd fis = open("/dev/mtd3");
    KernelFisEntryUpdate entry{};
    std::snprintf(entry.name, sizeof entry.name, "%s", "ZIMAGE");
    entry.flash_base = 0x2000;
    entry.size = 0x4000;
    entry.data_length = 0x3A21;
    // "ZIMAGE" updates the record named "zImage", so the name match ignores case here.
    ASSERT_EQ(KernelMtdModifyFisEntry(fis.get(), &entry), 0);
    std::string bytes = get("/dev/mtd3");
    // flash_base is unchanged at 0x2000, so only the size and data_length fields of the second
    // record differ from the original directory.
    std::string expected = directory();
    expected.replace(256 + 0x18, 4, std::string("\x00\x40\x00\x00", 4));
    // 0x3A21 stored little-endian is 21 3A 00 00.
    expected.replace(256 + 0x20, 4, std::string("\x21\x3A\x00\x00", 4));
    EXPECT_TRUE(same_bytes(bytes.substr(0, expected.size()), expected));
    EXPECT_EQ(le32(bytes, 256 + 0x10), 0x2000u);
    EXPECT_EQ(le32(bytes, 256 + 0x18), 0x4000u);
    EXPECT_EQ(le32(bytes, 256 + 0x20), 0x3A21u);
    EXPECT_EQ(last_journal(),
              "mtd-modify-fis /dev/mtd3 name=\"ZIMAGE\" flash_base=0x2000 size=0x4000 data_length=0x3A21 -> 0");
}

TEST_F(FisFlashTest, ModifyFisEntryOfAMissingNameChangesNothing)
{
    Fd fis = open("/dev/mtd3");
    KernelFisEntryUpdate entry{};
    // A name with no terminator must fail with ENOENT like any unknown name, not match.
    std::memset(entry.name, 'A', sizeof entry.name);  // no terminator
    EXPECT_EQ(KernelMtdModifyFisEntry(fis.get(), &entry), -1);
    EXPECT_EQ(errno, ENOENT);
    std::snprintf(entry.name, sizeof entry.name, "%s", "vendor");
    EXPECT_EQ(KernelMtdModifyFisEntry(fis.get(), &entry), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(get("/dev/mtd3").substr(0, directory().size()), directory());
    EXPECT_EQ(KernelMtdModifyFisEntry(fis.get(), nullptr), -1);
    EXPECT_EQ(errno, EFAULT);
}

// The layout here is FIS, so the table, format and re-partition requests fail with ENOTTY, and
// mtd0 is unchanged.
TEST_F(FisFlashTest, SingleDeviceRequestsAreUnknownHere)
{
    Fd fd = open("/dev/mtd0");
    KernelMsysPartition table[KERNEL_MSYS_PARTITIONS];
    uint32_t blocks[KERNEL_MSYS_PARTITIONS] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(KernelMsysGetTable(fd.get(), table), -1);
    EXPECT_EQ(errno, ENOTTY);
    EXPECT_EQ(KernelMsysFormat(fd.get(), 967), -1);
    EXPECT_EQ(errno, ENOTTY);
    EXPECT_EQ(KernelMsysRepartition(fd.get(), blocks), -1);
    EXPECT_EQ(errno, ENOTTY);
    EXPECT_TRUE(same_bytes(get("/dev/mtd0"), pattern('R', 0x2000)));
}

}  // namespace
}  // namespace kernel_test
