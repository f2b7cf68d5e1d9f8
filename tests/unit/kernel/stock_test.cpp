// The stock kernel's stand-ins for the appliance's own requests: when they are chosen, the
// FIS record patch, and the sysfs readers against a fake /sys in the sandbox. What only a
// kernel can show (BLKPG on a real master, md arrays) is shown by the VM tier.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "../../../sdk/kernel/fis_record.h"
#include "../../../sdk/kernel/stock.h"
#include "sandbox_fixture.h"
#include "sim_fixture.h"

namespace kernel_test {
namespace {

namespace stock = kport::stock;

// or_stock runs its lambda only when the request returned -1 with errno ENOTTY or ENOSYS; any
// other errno, or a result of 0 even with ENOTTY left in errno, passes the request's own result
// through and leaves errno as it was.
TEST(OrStock, OnlyAMissingRequestBringsTheStandInIn)
{
    struct Case {
        int result;
        int err;
        bool stand_in;
    } cases[] = {
        {-1, ENOTTY, true}, {-1, ENOSYS, true}, {-1, EIO, false}, {-1, ENODEV, false}, {-1, EINVAL, false}, {0, ENOTTY, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::strerror(c.err));
        bool called = false;
        // errno is set by hand before each call because or_stock reads the errno the request left;
        // the {0, ENOTTY} case shows that a leftover errno after success is ignored.
        errno = c.err;
        const int result = stock::or_stock(c.result, [&] {
            called = true;
            return 7;
        });
        EXPECT_EQ(called, c.stand_in);
        // The lambda's 7 replaces the request's result only in the ENOTTY and ENOSYS cases.
        EXPECT_EQ(result, c.stand_in ? 7 : c.result);
        if (!c.stand_in) {
            EXPECT_EQ(errno, c.err);  // the request's own failure, untouched
        }
    }
}

// Builds a zero-filled update and copies the name up to the field's size, so a shorter name keeps
// zero bytes after it and a longer one is cut with no terminator.
KernelFisEntryUpdate update(const char *name, uint32_t base, uint32_t size, uint32_t data_length)
{
    KernelFisEntryUpdate entry{};
    std::memcpy(entry.name, name, std::min(std::strlen(name), sizeof entry.name));  // 16 letters: no terminator
    entry.flash_base = base;
    entry.size = size;
    entry.data_length = data_length;
    return entry;
}

// Each record is 256 bytes, so zImage starts at offset 256; the lookup ignores case, since ZIMAGE
// matches zImage, and it stops at the first match, leaving the later zimage record as it was.
TEST(PatchFisRecord, OnlyTheThreeValuesOfTheFirstRecordOfThatNameChange)
{
    const std::string records = fis_record("RedBoot", 0x0, 0x2000, 0x1800) + fis_record("zImage", 0x2000, 0x3000, 0x2F00) +
                                fis_record("zimage", 0x9000, 0x1000, 0x10);
    // The trailing 256 bytes of 0xFF form an end record, so the bytes after the matched record
    // must also come through unchanged.
    std::string patched = records + std::string(256, '\xFF');
    ASSERT_EQ(kport::patch_fis_record(patched, update("ZIMAGE", 0x2000, 0x5000, 0x4321)), kport::FisPatch::patched);
    std::string expected = records + std::string(256, '\xFF');
    // The size 0x5000 goes at offset 0x18 of the second record and the data length 0x4321 at 0x20,
    // both little-endian; the flash base 0x2000 equals the old value, so its bytes stay the same.
    expected.replace(256 + 0x18, 4, std::string("\x00\x50\x00\x00", 4));
    expected.replace(256 + 0x20, 4, std::string("\x21\x43\x00\x00", 4));
    EXPECT_TRUE(same_bytes(patched, expected));
}

// A record of all 0xFF ends the search even when a matching record follows it, a name must match
// in full, a trailing piece shorter than 256 bytes counts as no record, and a 16-letter name with
// no terminator still matches.
TEST(PatchFisRecord, WhereTheRecordIsNot)
{
    const std::string two = fis_record("RedBoot", 0x0, 0x2000, 0x1800) + fis_record("zImage", 0x2000, 0x3000, 0x2F00);
    // A 256-byte record of zeros whose first 16 bytes are letters, so its name fills the field
    // with no terminating zero.
    std::string sixteen(256, '\0');
    sixteen.replace(0, 16, "ABCDEFGHIJKLMNOP");  // a name without terminator
    struct Case {
        const char *what;
        std::string records;
        const char *name;
        kport::FisPatch result;
    } cases[] = {
        {"end record first", fis_record("RedBoot", 0, 1, 1) + std::string(256, '\xFF') + fis_record("rd.gz", 0, 1, 1),
         "rd.gz", kport::FisPatch::ended},
        {"not in these records", two, "rd.gz", kport::FisPatch::absent},
        {"a prefix is no match", two, "zImag", kport::FisPatch::absent},
        {"half a record is no record", two + fis_record("rd.gz", 0, 1, 1).substr(0, 255), "rd.gz", kport::FisPatch::absent},
        {"nothing", "", "rd.gz", kport::FisPatch::absent},
        {"sixteen letters match sixteen", sixteen, "ABCDEFGHIJKLMNOP", kport::FisPatch::patched},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The values 1, 2 and 3 are only written in the patched case; every case checks the
        // returned FisPatch.
        KernelFisEntryUpdate entry = update(c.name, 1, 2, 3);
        const std::string before = c.records;
        EXPECT_EQ(kport::patch_fis_record(c.records, entry), c.result);
        // When the result is ended or absent, the buffer must be byte for byte what it was.
        if (c.result != kport::FisPatch::patched) {
            EXPECT_TRUE(same_bytes(c.records, before));
        }
    }
}

// md_sync_status_parse reads sync_action and sync_completed text: idle and frozen give an inactive
// status of zeros, and every other action shown is active; "done / total" fills value1 and value2,
// while none and delayed leave both at 0.
TEST(MdSyncStatusParse, SyncActionAndSyncCompleted)
{
    struct Case {
        const char *action;
        const char *completed;
        bool parsed;
        KernelMdSyncStatus status;
    } cases[] = {
        {"idle", "none", true, {0, 0, 0}},
        {"frozen", "none", true, {0, 0, 0}},
        {"resync", "1024 / 4194304", true, {1, 1024, 4194304}},
        {"recover", "0 / 2097152", true, {1, 0, 2097152}},
        {"check", "delayed", true, {1, 0, 0}},
        {"repair", "8 / 16", true, {1, 8, 16}},
        {"reshape", "none", true, {1, 0, 0}},
        // Sectors beyond an int: both halve together, work done stays non-zero.
        {"resync", "6442450944 / 12884901888", true, {1, 805306368, 1610612736}},
        {"resync", "1 / 12884901888", true, {1, 1, 1610612736}},
        {"resync", "1024/4096", false, {}},
        {"resync", "-1 / 4096", false, {}},
        {"resync", "1024 / ", false, {}},
        {"resync", "", false, {}},
    };
    // The large cases are halved three times, because 12884901888 / 2 and 12884901888 / 4 still
    // exceed 2147483647 while 12884901888 / 8 gives 1610612736; 6442450944 / 8 is 805306368, and a
    // done count of 1 stays 1 rather than falling to 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.action) + ", " + c.completed);
        // The status is filled with -5 so a failed parse can be seen to leave the caller's status
        // untouched.
        KernelMdSyncStatus status{-5, -5, -5};
        // A slash without spaces, a negative count, a missing total and empty text all make the
        // parse fail.
        ASSERT_EQ(stock::md_sync_status_parse(c.action, c.completed, status), c.parsed);
        const KernelMdSyncStatus expected = c.parsed ? c.status : KernelMdSyncStatus{-5, -5, -5};
        EXPECT_EQ(status.active, expected.active);
        EXPECT_EQ(status.value1, expected.value1);
        EXPECT_EQ(status.value2, expected.value2);
    }
}

// --- sysfs readers, in the sandbox ---

class StockSysfs : public storalis::test::SandboxFixture {
protected:
    // An MTD device's sysfs folder, with the links by number and by class.
    void fake_mtd(const std::string &folder, unsigned number, const char *name, uint64_t size, const char *offset)
    {
        // Character major 90 with minor twice the MTD number is the read-write node; the odd minor
        // above it, 2n + 1, is the read-only node, which the tests use as a node that is no
        // partition.
        const std::string dev = "90:" + std::to_string(2 * number);
        sb().write(folder + "/dev", dev + "\n");
        sb().write(folder + "/name", std::string(name) + "\n");
        sb().write(folder + "/size", std::to_string(size) + "\n");
        sb().write(folder + "/erasesize", "65536\n");
        // Only partitions get an offset file; a folder without one is read as a master.
        if (offset)
            sb().write(folder + "/offset", std::string(offset) + "\n");
        // substr(4) drops "/sys", so "../../devices/..." resolves from /sys/dev/char or
        // /sys/class/mtd back to the folder under /sys/devices.
        sb().symlink("../.." + folder.substr(4), "/sys/dev/char/" + dev);
        sb().symlink("../.." + folder.substr(4), "/sys/class/mtd/mtd" + std::to_string(number));
    }
    // Partitions added later beside their master, as kernels without partitioned masters show them.
    void flat_flash()
    {
        // mtd0 is an 8 MiB master; rd.gz on mtd2 spans 0x200000 to 0x500000, which fits in mtd0
        // but not in the 1 MiB mtd3.
        fake_mtd("/sys/devices/virtual/mtd/mtd0", 0, "mtdram test device", 0x800000, nullptr);
        fake_mtd("/sys/devices/virtual/mtd/mtd1", 1, "zImage", 0x200000, "0");
        fake_mtd("/sys/devices/virtual/mtd/mtd2", 2, "rd.gz", 0x300000, "2097152");
        fake_mtd("/sys/devices/virtual/mtd/mtd3", 3, "small master", 0x100000, nullptr);  // too small to hold rd.gz
    }
};

// A node of the scenario's own /dev, for its number only (it is never opened for I/O).
slib::Fd node(const char *path, mode_t type, dev_t dev)
{
    // The node is made inside the sandbox and opened with O_PATH, which gives a descriptor for
    // fstat-like calls but not for reading, so only the node's type and number reach the code
    // under test.
    EXPECT_EQ(::mknod(path, type | 0600, dev), 0) << std::strerror(errno);
    return slib::Fd(::open(path, O_PATH | O_CLOEXEC));
}

TEST_F(StockSysfs, MtdPartitionAndItsMastersBesideIt)
{
    flat_flash();
    in_sandbox([] {
        // Minor 4 is the read-write node of mtd2 (2 × 2).
        const auto rd = stock::mtd_device_of(makedev(90, 4));
        ASSERT_TRUE(rd.has_value());
        EXPECT_EQ(rd->number, 2u);
        EXPECT_EQ(rd->name, "rd.gz");
        EXPECT_EQ(rd->size, 0x300000u);
        EXPECT_EQ(rd->erasesize, 0x10000u);
        // The offset file's 2097152 is 0x200000.
        EXPECT_EQ(rd->offset, 0x200000u);
        const auto masters = stock::mtd_master_candidates(*rd);
        // Of the four devices only mtd0 is returned; mtd3 cannot hold an extent ending at
        // 0x500000.
        ASSERT_EQ(masters.size(), 1u);
        EXPECT_EQ(masters[0].number, 0u);
        EXPECT_EQ(masters[0].dev, makedev(90, 0));
        // A device without an offset has no master candidates of its own.
        EXPECT_TRUE(stock::mtd_master_candidates(*stock::mtd_device_of(makedev(90, 0))).empty());
        // A read-only node and a number without a device are no partition.
        EXPECT_FALSE(stock::mtd_device_of(makedev(90, 5)).has_value());
        EXPECT_EQ(errno, ENODEV);
        // The numbers below 3 (0, 1 and 2) all exist; below 5 fails because there is no mtd4.
        EXPECT_TRUE(stock::mtd_numbers_below_taken(3));
        EXPECT_FALSE(stock::mtd_numbers_below_taken(5));
    });
}

// Here the partition's folder sits inside its master's folder, and the master is still found
// through that nesting.
TEST_F(StockSysfs, MtdPartitionInsideItsMaster)
{
    fake_mtd("/sys/devices/platform/flash/mtd/mtd0", 0, "flash", 0x1000000, nullptr);
    fake_mtd("/sys/devices/platform/flash/mtd/mtd0/mtd1", 1, "zImage", 0x200000, "262144");
    in_sandbox([] {
        const auto zimage = stock::mtd_device_of(makedev(90, 2));
        ASSERT_TRUE(zimage.has_value());
        const auto masters = stock::mtd_master_candidates(*zimage);
        ASSERT_EQ(masters.size(), 1u);
        EXPECT_EQ(masters[0].name, "flash");
    });
}

TEST_F(StockSysfs, PartitionSizeRequestsThatNeedNoMaster)
{
    flat_flash();
    in_sandbox([] {
        // /dev/mtd2 carries mtd2's read-write number, and /dev/plain is a regular file for the
        // ENOTTY case.
        node("/dev/mtd2", S_IFCHR, makedev(90, 4));
        node("/dev/plain", S_IFREG, 0);
        struct Case {
            const char *what;
            const char *device;
            uint32_t address;
            uint32_t length;
            int result;
            int err;
        } cases[] = {
            {"the same extent needs nothing", "/dev/mtd2", 0x200000, 0x300000, 0, 0},
            {"off the erase blocks", "/dev/mtd2", 0x200100, 0x300000, -1, EINVAL},
            {"an empty extent", "/dev/mtd2", 0x200000, 0, -1, EINVAL},
            {"no such node", "/dev/mtd9", 0, 0x10000, -1, ENOENT},
            {"not a device", "/dev/plain", 0, 0x10000, -1, ENOTTY},
        };
        // The unchanged extent 0x200000 + 0x300000 returns 0 without needing a master; 0x200100 is
        // not a multiple of the 0x10000 erase size, and a zero length is refused as well.
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            // errno is cleared so that any expected errno must come from this call.
            errno = 0;
            EXPECT_EQ(stock::mtd_modify_partition_size(c.device, c.address, c.length), c.result);
            if (c.result != 0) {
                EXPECT_EQ(errno, c.err);
            }
        }
    });
    // A partition whose lower numbers are not all taken would come back under another one.
    sb().remove("/sys/class/mtd/mtd1");
    in_sandbox([] {
        // The new length 0x200000 differs from the current 0x300000, so a real change is
        // requested; with mtd1's class link gone, the numbers below 2 are no longer all taken,
        // which gives EBUSY.
        EXPECT_EQ(stock::mtd_modify_partition_size("/dev/mtd2", 0x200000, 0x200000), -1);
        EXPECT_EQ(errno, EBUSY);
    });
}

// The array's folder is found from the descriptor's block number through
// /sys/dev/block/major:minor. A running sync reports its counts, an active array without sync
// files reports inactive zeros, and an inactive array or a number with no link fails with ENODEV.
TEST_F(StockSysfs, MdSyncStatusFromTheArraysFolder)
{
    const std::string md = "/sys/devices/virtual/block/md3/md/";
    sb().symlink("../../devices/virtual/block/md3", "/sys/dev/block/9:3");
    sb().write(md + "array_state", "clean\n");
    sb().write(md + "sync_action", "recover\n");
    sb().write(md + "sync_completed", "2048 / 1048576\n");
    sb().symlink("../../devices/virtual/block/md4", "/sys/dev/block/9:4");
    sb().write("/sys/devices/virtual/block/md4/md/array_state", "active\n");  // RAID 0: no sync files
    sb().symlink("../../devices/virtual/block/md5", "/sys/dev/block/9:5");
    sb().write("/sys/devices/virtual/block/md5/md/array_state", "inactive\n");
    in_sandbox([] {
        // One status is reused across calls, so md4's zeros show that the reader overwrites what
        // md3 left in it.
        KernelMdSyncStatus status{};
        slib::Fd md3 = node("/dev/md3", S_IFBLK, makedev(9, 3));
        ASSERT_EQ(stock::md_get_sync_status(md3.get(), status), 0);
        EXPECT_EQ(status.active, 1);
        EXPECT_EQ(status.value1, 2048);
        EXPECT_EQ(status.value2, 1048576);

        slib::Fd md4 = node("/dev/md4", S_IFBLK, makedev(9, 4));
        ASSERT_EQ(stock::md_get_sync_status(md4.get(), status), 0);
        EXPECT_EQ(status.active, 0);
        EXPECT_EQ(status.value1, 0);

        // md5 is marked inactive and md6 has no /sys/dev/block link at all; both fail in the same
        // way.
        for (auto [path, number] : {std::pair{"/dev/md5", 5u}, std::pair{"/dev/md6", 6u}}) {
            slib::Fd stopped = node(path, S_IFBLK, makedev(9, number));
            EXPECT_EQ(stock::md_get_sync_status(stopped.get(), status), -1) << path;
            EXPECT_EQ(errno, ENODEV) << path;
        }
        // A regular file is no block device and gives ENOTTY.
        slib::Fd plain = node("/dev/plain", S_IFREG, 0);
        EXPECT_EQ(stock::md_get_sync_status(plain.get(), status), -1);
        EXPECT_EQ(errno, ENOTTY);
    });
}

}  // namespace
}  // namespace kernel_test
