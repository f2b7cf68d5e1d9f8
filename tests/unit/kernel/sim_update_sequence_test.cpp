// The requests in the order a flash update makes them: every partition is
// placed, unlocked, erased, written, read back and its directory entry
// rewritten; a roll-back restores the old places and bytes.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "sim_fixture.h"

namespace kernel_test {
namespace {

struct Placement {
    const char *device;
    const char *name;
    uint32_t address;
    uint32_t size;
    uint32_t data_length;
};

class UpdateSequence : public FisFlashTest {
protected:
    // Place, unlock, erase, write through the port in 1 KiB chunks, read back, rewrite the entry.
    void flash(const Placement &p, const std::string &image, bool through_port)
    {
        SCOPED_TRACE(p.name);
        Fd fd = open(p.device);
        ASSERT_EQ(KernelMtdModifyPartitionSize(host(p.device).c_str(), p.address, p.size), 0);
        ASSERT_EQ(KernelMtdUnlock(fd.get(), 0, p.size), 0);
        ASSERT_EQ(KernelMtdErase(fd.get(), 0, p.size), 0);
        if (through_port) {
            for (size_t done = 0; done < image.size(); done += 1024)
                ASSERT_EQ(KernelMtdWrite(fd.get(), image.data() + done, std::min<size_t>(1024, image.size() - done)),
                          static_cast<ssize_t>(std::min<size_t>(1024, image.size() - done)));
        } else {
            put(p.device, image);  // as dd leaves it
        }
        EXPECT_TRUE(same_bytes(get(p.device).substr(0, image.size()), image));
        Fd directory = open("/dev/mtd3");
        KernelFisEntryUpdate entry{};
        std::snprintf(entry.name, sizeof entry.name, "%s", p.name);
        entry.flash_base = p.address;
        entry.size = p.size;
        entry.data_length = p.data_length;
        ASSERT_EQ(KernelMtdModifyFisEntry(directory.get(), &entry), 0);
    }
};

TEST_F(UpdateSequence, ResizedUpdateAndRollBackLeaveTheOriginalFlash)
{
    ASSERT_EQ(KernelSimSync(), 0);
    std::map<std::string, std::string> backup;
    for (const char *device : {"/dev/mtd0", "/dev/mtd1", "/dev/mtd2", "/dev/mtd3"})
        backup[device] = get(device);

    // zImage takes a block from rd.gz, which moves up.
    const std::string kernel = pattern('K', 0x3800), ramdisk = pattern('M', 0x1C00);
    flash({"/dev/mtd1", "zImage", 0x2000, 0x4000, 0x3800}, kernel, true);
    flash({"/dev/mtd2", "rd.gz", 0x6000, 0x2000, 0x1C00}, ramdisk, true);
    ASSERT_EQ(KernelSimSync(), 0);
    EXPECT_TRUE(same_bytes(get("/dev/mtd1"), kernel + std::string(0x800, '\xFF')));
    EXPECT_TRUE(same_bytes(get("/dev/mtd2"), ramdisk + std::string(0x400, '\xFF')));
    std::string directory = get("/dev/mtd3");
    EXPECT_EQ(le32(directory, 256 + 0x18), 0x4000u);
    EXPECT_EQ(le32(directory, 512 + 0x10), 0x6000u);
    EXPECT_EQ(le32(directory, 512 + 0x20), 0x1C00u);
    EXPECT_TRUE(same_bytes(get("/dev/mtd0"), backup["/dev/mtd0"]));

    // Roll-back: the old places, the old bytes (written as dd does), the old entries.
    flash({"/dev/mtd1", "zImage", 0x2000, 0x3000, 0x2F00}, backup["/dev/mtd1"], false);
    flash({"/dev/mtd2", "rd.gz", 0x5000, 0x3000, 0x2A00}, backup["/dev/mtd2"], false);
    ASSERT_EQ(KernelSimSync(), 0);
    for (const auto &[device, bytes] : backup)
        EXPECT_TRUE(same_bytes(get(device), bytes)) << device;
}

}  // namespace
}  // namespace kernel_test
