// FIS directory records are the appliance's 256-byte little-endian layout: a directory whose entry
// the library rewrote matches the golden bytes every build shares, and the listing reads them back.
#include <cstring>
#include <string>

#include <sdk/mtd.h>

#include "golden.h"
#include "mtd_sim.h"

namespace {

using mtd_test::fis_record;
using mtd_test::get_u32;
using storalis::test::matches_golden;
using storalis::test::read_golden;

// flash lays out the three simulated partitions, with the given bytes at the start of the FIS
// directory /dev/mtd2.
class GoldenLayout : public mtd_test::SandboxTest {
protected:
    void flash(const std::string &directory) { mtd_test::write_three_partitions(*sb_, directory); }
};

// Starts from zImage with size 0x20000 and data length 6, rewrites it to size 0x30000 and data
// length 0x2ABCD, then compares the first three records with the shared golden file.
TEST_F(GoldenLayout, FisDirectoryMatchesGoldenBytes)
{
    flash(fis_record("zImage", 0x0, 0x20000, 6) + fis_record("rd.gz", 0x20000, 0x30000, 0x30000));
    in_sandbox([] {
        KIVO_FIS_ENTRY_UPDATE entry{};
        std::strcpy(entry.name, "zImage");
        entry.flash_base = 0x0;
        entry.size = 0x30000;
        entry.data_length = 0x2ABCD;
        ASSERT_EQ(KIVOMTDModifyFISEntry("/dev/mtd2", &entry), 0);
    });
    // The two records and the end record.
    EXPECT_TRUE(matches_golden("fis.directory", sb_->read("/dev/mtd2").substr(0, 3 * KIVO_FIS_RECORD_SIZE)));
}

// The reverse of the test above: the golden bytes are flashed and the listing must decode the
// values that test wrote, so both sides of the layout are pinned to one file.
TEST_F(GoldenLayout, FisListingReadsBackFromGoldenBytes)
{
    flash(read_golden("fis.directory"));
    in_sandbox([] {
        char records[4 * KIVO_FIS_RECORD_SIZE];
        int size = 0;
        // The return value is the record count, and size receives the copied byte count, 2 * 256
        // here.
        ASSERT_EQ(KIVOMTDGetPartitionInfo("/dev/mtd2", records, sizeof records, &size), 2);
        ASSERT_EQ(size, 2 * KIVO_FIS_RECORD_SIZE);
        const std::string listing(records, static_cast<size_t>(size));
        // EXPECT_STREQ compares only up to the first NUL, which is the end of the name field at
        // the start of the record.
        EXPECT_STREQ(listing.c_str(), "zImage");
        // The offsets 0x10, 0x18 and 0x20 are read as little-endian 32-bit values by get_u32.
        EXPECT_EQ(get_u32(listing, 0x10), 0x0u);
        EXPECT_EQ(get_u32(listing, 0x18), 0x30000u);
        EXPECT_EQ(get_u32(listing, 0x20), 0x2ABCDu);
        EXPECT_STREQ(listing.c_str() + KIVO_FIS_RECORD_SIZE, "rd.gz");
        EXPECT_EQ(get_u32(listing, KIVO_FIS_RECORD_SIZE + 0x10), 0x20000u);
        EXPECT_EQ(get_u32(listing, KIVO_FIS_RECORD_SIZE + 0x18), 0x30000u);
        EXPECT_EQ(get_u32(listing, KIVO_FIS_RECORD_SIZE + 0x20), 0x30000u);
    });
}

} // namespace
