// The kernel requests' records are the appliance's 32-bit layouts: the single-device partition
// table as the driver hands it out, and the FIS entry update, match the golden bytes every build
// shares.
#include <cstring>

#include "golden.h"
#include "sim_fixture.h"

namespace kernel_test {
namespace {

using storalis::test::matches_golden;

class GoldenLayout : public SimTest {};

TEST_F(GoldenLayout, SingleDeviceTableMatchesGoldenBytes)
{
    const uint32_t blocks[KERNEL_MSYS_PARTITIONS] = {2, 40, 200, 600, 40, 4, 1, 1};
    std::string text = "layout single\nsingle blocks=967 formatted=967\n";
    for (int i = 0; i < KERNEL_MSYS_PARTITIONS; ++i) {
        put("/dev/mtd" + std::to_string(i), "");
        text += "mtd /dev/mtd" + std::to_string(i) + " name=part" + std::to_string(i) +
                " size=" + std::to_string(blocks[i] * KERNEL_MSYS_BLOCK_SIZE) + " data=" + std::to_string(1000 * i + 7) +
                "\n";
    }
    state(text);
    Fd fd = open("/dev/mtd0");
    KernelMsysPartition table[KERNEL_MSYS_PARTITIONS] = {};
    ASSERT_EQ(KernelMsysGetTable(fd.get(), table), 0);
    EXPECT_TRUE(matches_golden("msys.table", std::string(reinterpret_cast<const char *>(table), sizeof table)));
}

TEST_F(GoldenLayout, FisEntryUpdateMatchesGoldenBytes)
{
    KernelFisEntryUpdate entry{};
    std::strcpy(entry.name, "AllLib.tgz");
    entry.flash_base = 0x7C0000;
    entry.size = 0x540000;
    entry.data_length = 0x4FF123;
    EXPECT_TRUE(matches_golden("fis.entry-update", std::string(reinterpret_cast<const char *>(&entry), sizeof entry)));
}

} // namespace
} // namespace kernel_test
