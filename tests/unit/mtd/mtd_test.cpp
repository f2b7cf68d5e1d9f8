// MTD partition access through the kernel port, on a simulated flash in the sandbox.
#include <cstring>
#include <string>

#include <sdk/error.h>
#include <sdk/mtd.h>

#include "mtd_sim.h"

namespace {

using mtd_test::fis_record;
using mtd_test::SimPartition;
using storalis::test::has_line;
using storalis::test::sim_journal;

// flash can take extra state lines, such as the fault rules used below, on top of the
// three-partition layout.
class MtdTest : public mtd_test::SandboxTest {
protected:
    void flash(const std::string &directory, const std::vector<std::string> &extra = {})
    {
        mtd_test::write_three_partitions(*sb_, directory, extra);
    }
    // The two records are zImage at 0x0 (size 0x20000, data length 6) and rd.gz at 0x20000 (size
    // 0x30000, data length 0x30000), with the end record in the erased bytes after them.
    static std::string two_records()
    {
        return fis_record("zImage", 0x0, 0x20000, 6) + fis_record("rd.gz", 0x20000, 0x30000, 0x30000);
    }
};

TEST_F(MtdTest, DeviceInfoReportsSizeAndEraseBlock)
{
    flash(two_records());
    in_sandbox([] {
        unsigned char buffer[40];
        // Filling the buffer with 0xAA shows any byte the call leaves untouched, including those
        // past the end of KIVO_MTD_INFO.
        memset(buffer, 0xAA, sizeof buffer);
        ASSERT_EQ(KIVOMTDGetDeviceInfo("/dev/mtd1", buffer, sizeof buffer), 0);
        KIVO_MTD_INFO info;
        memcpy(&info, buffer, sizeof info);
        EXPECT_EQ(info.size, 0x30000u);
        EXPECT_EQ(info.erasesize, 0x10000u);
        EXPECT_EQ(buffer[39], 0) << "the whole buffer is zeroed first";
    });
}

// A length of 31 is refused as a bad parameter, while 32 is accepted. A device that does not exist
// fails to open, and errno 2 (ENOENT) appears in the log.
TEST_F(MtdTest, DeviceInfoRefusesShortBufferAndMissingDevice)
{
    flash(two_records());
    in_sandbox([] {
        unsigned char buffer[32];
        EXPECT_EQ(KIVOMTDGetDeviceInfo("/dev/mtd1", buffer, 31), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        EXPECT_EQ(KIVOMTDGetDeviceInfo(nullptr, buffer, 32), -1);
        EXPECT_EQ(KIVOMTDGetDeviceInfo("/dev/mtd9", buffer, 32), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED);
    });
    EXPECT_TRUE(logged_fn("KIVOMTDGetDeviceInfo", "parameter error"));
    EXPECT_TRUE(logged_fn("KIVOMTDGetDeviceInfo", "fail to open mtd device, errno = 2"));
}

struct ListingCase {
    const char *what;
    std::string directory;
    int records;
};

class ListingTest : public MtdTest, public ::testing::WithParamInterface<ListingCase> {};

// The first call, with a null buffer and size 0, only counts: it returns the record count and sets
// bytes to count * 256. The second call copies exactly that many bytes.
TEST_P(ListingTest, CountsThenCopiesRecordsBeforeTheEndRecord)
{
    const ListingCase &c = GetParam();
    flash(c.directory);
    in_sandbox([&c] {
        int bytes = -1;
        ASSERT_EQ(KIVOMTDGetPartitionInfo("/dev/mtd2", nullptr, 0, &bytes), c.records);
        EXPECT_EQ(bytes, c.records * 256);
        // An empty directory leaves nothing to copy, and a zero-length copy would be refused as a
        // bad parameter.
        if (c.records == 0)
            return;
        std::string copy(size_t(bytes), '\0');
        int copied = -1;
        ASSERT_EQ(KIVOMTDGetPartitionInfo("/dev/mtd2", copy.data(), bytes, &copied), c.records);
        EXPECT_EQ(copied, bytes);
        std::string expected = c.directory.substr(0, size_t(bytes));
        expected.resize(size_t(bytes), '\xFF'); // the erased rest of a record
        EXPECT_EQ(copy, expected);
    });
}

// An empty directory is all 0xFF after padding, so its first record is already the end record and
// the count is 0.
INSTANTIATE_TEST_SUITE_P(
    Directories, ListingTest,
    ::testing::Values(ListingCase{"empty", "", 0}, ListingCase{"one", fis_record("zImage", 0, 0x20000, 6), 1},
                      ListingCase{"two", fis_record("zImage", 0, 0x20000, 6) + fis_record("rd.gz", 0, 0, 0), 2},
                      // A record whose first byte is not 0xFF counts even when the rest is erased.
                      ListingCase{"name byte only", "x", 1}),
    [](const auto &param_info) {
        // Test names may hold only letters, digits and underscores, so "name byte only" becomes
        // name_byte_only.
        std::string name = param_info.param.what;
        for (char &ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST_F(MtdTest, ListingWithoutEndRecordIsAShortRead)
{
    // Every record of the partition is in use: the read runs into the end of the device.
    std::string full;
    // 0x10000 / 256 = 256 records fill the whole 64 KiB partition, which leaves no room for an end
    // record.
    for (int i = 0; i < 0x10000 / 256; ++i)
        full += fis_record("p" + std::to_string(i), 0, 0, 0);
    flash(full);
    in_sandbox([] {
        int bytes = 0;
        EXPECT_EQ(KIVOMTDGetPartitionInfo("/dev/mtd2", nullptr, 0, &bytes), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_READ_FAILED);
    });
    // errno is 0 because running into the end of the device is a short read, not a failing system
    // call.
    EXPECT_TRUE(logged_fn("KIVOMTDGetPartitionInfo", "failed to read from /dev/mtd2(errno = 0)"));
}

// Two records need 512 bytes: 511 is refused as too small, and 512 fits exactly.
TEST_F(MtdTest, ListingRefusesBadArgumentsAndSmallBuffers)
{
    flash(two_records());
    in_sandbox([] {
        char buffer[512];
        int bytes = 0;
        EXPECT_EQ(KIVOMTDGetPartitionInfo(nullptr, nullptr, 0, &bytes), -1);
        EXPECT_EQ(KIVOMTDGetPartitionInfo("/dev/mtd2", nullptr, 0, nullptr), -1);
        // A zero-length buffer that is not null is a bad parameter, not a buffer that is too
        // small.
        EXPECT_EQ(KIVOMTDGetPartitionInfo("/dev/mtd2", buffer, 0, &bytes), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        EXPECT_EQ(KIVOMTDGetPartitionInfo("/dev/mtd2", buffer, 511, &bytes), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BUFFER_TOO_SMALL);
        EXPECT_EQ(KIVOMTDGetPartitionInfo("/dev/mtd2", buffer, 512, &bytes), 2);
    });
    EXPECT_TRUE(logged_fn("KIVOMTDGetPartitionInfo", "not enough memory"));
}

// The whole partition is checked: the device reads back all 0xFF, and the journal holds exactly
// one erase covering 0x0 to 0x30000.
TEST_F(MtdTest, EraseCoversWholePartitionInOneRequest)
{
    flash(two_records());
    in_sandbox([] { EXPECT_EQ(KIVOMTDErasePartition("/dev/mtd1"), 0); });
    EXPECT_EQ(sb_->read("/dev/mtd1"), std::string(0x30000, '\xFF'));
    int erases = 0;
    for (const std::string &line : sim_journal(*sb_))
        erases += line.rfind("mtd-erase ", 0) == 0;
    EXPECT_EQ(erases, 1);
    EXPECT_TRUE(has_line(sim_journal(*sb_), "mtd-erase /dev/mtd1 start=0x0 length=0x30000 -> 0"));
}

// op is the journal operation named in the fault rule, call makes the failing request, and message
// is the log line it must produce.
struct RequestFault {
    const char *op;
    std::function<int()> call;
    std::string message;
};

TEST_F(MtdTest, FailedRequestsAreLoggedWithTheDevice)
{
    const std::vector<RequestFault> cases = {
        {"mtd-erase", [] { return KIVOMTDErasePartition("/dev/mtd1"); }, "Could not erase MTD device: /dev/mtd1, errno = 5"},
        {"mtd-lock", [] { return KIVOMTDLockPartition("/dev/mtd1"); }, "Could not lock/unlock MTD device: /dev/mtd1, errno = 5"},
        {"mtd-unlock", [] { return KIVOMTDUnlockPartition("/dev/mtd1"); }, "Could not lock/unlock MTD device: /dev/mtd1, errno = 5"},
        {"mtd-modify-size", [] { return KIVOMTDModifyPartitionSize("/dev/mtd1", 0x20000, 0x20000); },
         "Failed to set the mtd info of /dev/mtd1 by ioctl, errno = 5"},
    };
    for (const RequestFault &c : cases) {
        SCOPED_TRACE(c.op);
        // Each case gets a fresh sandbox, so the one-shot fault and the log of one case do not
        // reach the next.
        sb_ = std::make_unique<storalis::test::Sandbox>();
        // The rule makes the first request of that operation on /dev/mtd1 fail with errno 5 (EIO).
        flash(two_records(), {std::string("fault fail op=") + c.op + " target=/dev/mtd1 nth=1 errno=5"});
        in_sandbox([&c] { EXPECT_EQ(c.call(), -1); });
        EXPECT_TRUE(logged(c.message)) << testing::PrintToString(sb_->syslog_messages());
    }
}

// ILock with 7 counts as an unlock, so the journal must hold two unlock lines covering the whole
// 0x20000 partition.
TEST_F(MtdTest, LockAndUnlockTheWholePartition)
{
    flash(two_records());
    in_sandbox([] {
        EXPECT_EQ(KIVOMTDLockPartition("/dev/mtd0"), 0);
        EXPECT_EQ(KIVOMTDUnlockPartition("/dev/mtd0"), 0);
        EXPECT_EQ(KIVOMTDILock("/dev/mtd0", 7), 0); // any value but 1 unlocks
    });
    const auto lines = sim_journal(*sb_);
    EXPECT_TRUE(has_line(lines, "mtd-lock /dev/mtd0 start=0x0 length=0x20000 -> 0"));
    int unlocks = 0;
    for (const std::string &line : lines)
        unlocks += line == "mtd-unlock /dev/mtd0 start=0x0 length=0x20000 -> 0";
    EXPECT_EQ(unlocks, 2);
}

TEST_F(MtdTest, LockRequestsOfADeviceWithoutLocksSucceed)
{
    // Many MTD drivers (mtdram, most NAND) answer EOPNOTSUPP: there is nothing to lock.
    flash(two_records(), {"fault fail op=mtd-lock target=/dev/mtd1 nth=1+ errno=95",
                          "fault fail op=mtd-unlock target=/dev/mtd1 nth=1+ errno=95"});
    in_sandbox([] {
        EXPECT_EQ(KIVOMTDUnlockPartition("/dev/mtd1"), 0);
        EXPECT_EQ(KIVOMTDLockPartition("/dev/mtd1"), 0);
    });
    // The request is still sent and fails in the journal; only its error is ignored, and no
    // message is logged.
    EXPECT_TRUE(has_line(sim_journal(*sb_), "mtd-unlock /dev/mtd1 start=0x0 length=0x30000 -> -1 errno=95 fault"));
    EXPECT_EQ(all_messages(), "");
}

TEST_F(MtdTest, ModifyPartitionSizeMovesTheExtent)
{
    flash(two_records());
    // The new extent starts at 0x30000 and is 0x20000 long, and the device file shrinks to that
    // length.
    in_sandbox([] { EXPECT_EQ(KIVOMTDModifyPartitionSize("/dev/mtd1", 0x30000, 0x20000), 0); });
    EXPECT_TRUE(has_line(sim_journal(*sb_), "mtd-modify-size /dev/mtd1 address=0x30000 length=0x20000 -> 0"));
    EXPECT_EQ(sb_->read("/dev/mtd1").size(), 0x20000u);
}

TEST_F(MtdTest, ModifyFISEntryRewritesTheRecordOfThatName)
{
    flash(two_records());
    in_sandbox([] {
        KIVO_FIS_ENTRY_UPDATE entry{};
        // The upper-case name still matches the record "rd.gz", the second record at offset 256,
        // whose fields are checked below.
        strcpy(entry.name, "RD.GZ");
        entry.flash_base = 0x30000;
        entry.size = 0x20000;
        entry.data_length = 0x1234;
        EXPECT_EQ(KIVOMTDModifyFISEntry("/dev/mtd2", &entry), 0);
        strcpy(entry.name, "nothere");
        // A name with no matching record and a null entry are both refused with -1.
        EXPECT_EQ(KIVOMTDModifyFISEntry("/dev/mtd2", &entry), -1);
        EXPECT_EQ(KIVOMTDModifyFISEntry("/dev/mtd2", nullptr), -1);
    });
    const std::string dir = sb_->read("/dev/mtd2");
    EXPECT_EQ(mtd_test::get_u32(dir, 256 + 0x10), 0x30000u);
    EXPECT_EQ(mtd_test::get_u32(dir, 256 + 0x18), 0x20000u);
    EXPECT_EQ(mtd_test::get_u32(dir, 256 + 0x20), 0x1234u);
    EXPECT_TRUE(logged("KIVOMTDModifyFISEntry: Failed to set the mtd info of /dev/mtd2 by ioctl, errno = 2"));
}

} // namespace
