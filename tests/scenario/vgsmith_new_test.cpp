// vgsmith -N VG_PATH,DEV_PATH: PV, md tuning, VG and LV, recorded in both LVM files.
#include "vgsmith_scenario.h"

namespace vgsmith_test {
namespace {

using testing::ElementsAre;

// Expected lvcreate arguments for /dev/vg1: read-ahead 19456 and one LV named lv taking all of the
// VG's extents.
const std::vector<std::string> kLvcreate = {"-C", "y", "--readahead", "19456", "/dev/vg1", "-n", "lv", "-l100%VG"};

class VgsmithNew : public VgsmithScenario {
protected:
    // Runs vgsmith -N with a single argument and requires exit 0 and exactly the given output; the
    // LV path is printed with no newline.
    void New(const std::string &argument, const std::string &printed)
    {
        RunResult r = Vgsmith({"-N", argument});
        ASSERT_EQ(r.status, 0) << r;
        EXPECT_EQ(r.out, printed);
    }
};

TEST_F(VgsmithNew, Raid5OfFourDisks)
{
    // RAID 5 over four disks with 64 KiB chunks, so three data disks make 192 KiB. The last
    // argument provides a stripe_cache_size file, which reads 256 before any change, as
    // FailedStepsStopCreation shows.
    MdArray("md2", 5, 4, 65536, true);
    New("/dev/vg1,/dev/md2", "/dev/vg1/lv");
    // 192 KiB stripe: the metadata area is padded to it.
    EXPECT_EQ(CallsOf("/sbin/pvcreate"), (Calls{{"-ff", "-y", "--metadatasize", "128K", "/dev/md2"}}));
    // Read-ahead is set to 16384 sectors, and the stripe cache is raised from 256 to 1024.
    EXPECT_EQ(CallsOf("/sbin/blockdev"), (Calls{{"--setra", "16384", "/dev/md2"}}));
    EXPECT_EQ(sb_->read("/sys/block/md2/md/stripe_cache_size"), "1024\n");
    EXPECT_EQ(CallsOf("/sbin/vgcreate"), (Calls{{"--physicalextentsize", "16m", "/dev/vg1", "/dev/md2"}}));
    EXPECT_EQ(CallsOf("/sbin/lvcreate"), (Calls{kLvcreate}));
    // Both records carry an empty uuid.
    EXPECT_EQ(SortedLines(sb_->read("/etc/lvm.conf")), SortedLines("[/dev/vg1]\n\t/dev/md2=\" \"\n\tuuid=\"\"\n"));
    EXPECT_EQ(SortedLines(sb_->read("/tmp/lvm.status")),
              SortedLines("[/dev/vg1]\n\t/dev/md2=\"normal\"\n\tuuid=\"\"\n"));
}

// Four data disks of 128 KiB make 512 KiB and give 448K; two of 64 KiB make 128 KiB and give 64K.
// Together with 192 KiB giving 128K, each size is the stripe less 64 KiB. A stripe of exactly 64
// KiB, or no stripe at all, passes no metadata option.
TEST_F(VgsmithNew, MetadataOptionByStripe)
{
    struct Case {
        int level, disks, chunk;
        std::vector<std::string> pvcreate;
    } cases[] = {
        {6, 6, 131072, {"-ff", "-y", "--metadatasize", "448K", "/dev/md2"}}, // 512 KiB
        {0, 2, 65536, {"-ff", "-y", "--metadatasize", "64K", "/dev/md2"}},   // 128 KiB
        {1, 2, 65536, {"-ff", "-y", "/dev/md2"}},                            // RAID 1: no stripe
        {0, 1, 65536, {"-ff", "-y", "/dev/md2"}},                            // exactly 64
        {-1, 3, 65536, {"-ff", "-y", "/dev/md2"}},                           // linear
    };
    for (const Case &c : cases) {
        // Each case starts with no arrays, and the fake pvcreate is installed again so that only
        // this case's call is compared.
        md_state_.clear();
        MdArray("md2", c.level, c.disks, c.chunk, false);
        sb_->fake_tool("/sbin/pvcreate");
        New("/dev/vg1,/dev/md2", "/dev/vg1/lv");
        EXPECT_EQ(CallsOf("/sbin/pvcreate"), (Calls{c.pvcreate})) << "level " << c.level;
    }
}

TEST_F(VgsmithNew, NoStripeCacheFileIsLeftAlone)
{
    // RAID 1 created without a stripe_cache_size file.
    MdArray("md2", 1, 2, 65536, false);
    New("/dev/vg1,/dev/md2", "/dev/vg1/lv");
    EXPECT_EQ(CallsOf("/sbin/blockdev"), (Calls{{"--setra", "16384", "/dev/md2"}}));
    // The missing file is not created, and the rest of the creation goes on.
    EXPECT_FALSE(sb_->exists("/sys/block/md2/md/stripe_cache_size"));
    EXPECT_EQ(CallsOf("/sbin/lvcreate").size(), 1u);
}

TEST_F(VgsmithNew, NoArrayInformationMeansNoMetadataOption)
{
    // /dev/md2 unknown to the kernel: the stripe is taken as 0, creation goes on.
    New("/dev/vg1,/dev/md2", "/dev/vg1/lv");
    EXPECT_TRUE(logged_containing("Failed to get stride size: /dev/md2")) << all_messages();
    EXPECT_EQ(CallsOf("/sbin/pvcreate"), (Calls{{"-ff", "-y", "/dev/md2"}}));
    EXPECT_EQ(CallsOf("/sbin/lvcreate").size(), 1u);
}

TEST_F(VgsmithNew, VgcreateIsTriedTwice)
{
    MdArray("md2", 5, 4, 65536, true);
    // The first vgcreate call fails with 5 and the next one succeeds, so the second try carries on
    // to lvcreate.
    sb_->fake_tool("/sbin/vgcreate", storalis::test::tool_sequence({{"", "", 5}}));
    New("/dev/vg1,/dev/md2", "/dev/vg1/lv");
    EXPECT_EQ(CallsOf("/sbin/vgcreate").size(), 2u);
    EXPECT_EQ(CallsOf("/sbin/lvcreate").size(), 1u);
    EXPECT_THAT(Sections(sb_->read("/etc/lvm.conf")), ElementsAre("/dev/vg1"));

    // vgcreate now always fails, and lvcreate is installed again so that its count covers only
    // this run.
    sb_->fake_tool("/sbin/vgcreate", storalis::test::tool_answer("", 5));
    sb_->fake_tool("/sbin/lvcreate");
    New("/dev/vg2,/dev/md2", "/dev/vg2/lv");
    EXPECT_EQ(CallsOf("/sbin/vgcreate").size(), 2u);
    EXPECT_TRUE(CallsOf("/sbin/lvcreate").empty());
    EXPECT_TRUE(logged_containing("Failed to '/sbin/vgcreate --physicalextentsize 16m /dev/vg2 /dev/md2', errno=5"))
        << all_messages();
    EXPECT_TRUE(logged_containing("Failed to create LVM /dev/vg2")) << all_messages();
    // vg2 is never recorded; lvm.conf still holds only the first VG.
    EXPECT_THAT(Sections(sb_->read("/etc/lvm.conf")), ElementsAre("/dev/vg1"));
}

TEST_F(VgsmithNew, AppendsToExistingFiles)
{
    MdArray("md3", 1, 2, 65536, false);
    sb_->write("/etc/lvm.conf", "[/dev/vg1]\n\t/dev/md2=\" \"\n\tuuid=\"u1\"\n");
    sb_->write("/tmp/lvm.status", "[/dev/vg1]\n\t/dev/md2=\"normal\"\n\tuuid=\"u1\"\n");
    New("/dev/vg2,/dev/md3", "/dev/vg2/lv");
    EXPECT_THAT(Sections(sb_->read("/etc/lvm.conf")), ElementsAre("/dev/vg1", "/dev/vg2"));
    EXPECT_THAT(Sections(sb_->read("/tmp/lvm.status")), ElementsAre("/dev/vg1", "/dev/vg2"));
}

TEST_F(VgsmithNew, FailedStepsStopCreation)
{
    MdArray("md2", 5, 4, 65536, true);
    // blockdev fails with 1 and lvcreate with 3, yet the run still exits 0 and prints the path.
    sb_->fake_tool("/sbin/blockdev", storalis::test::tool_answer("", 1));
    sb_->fake_tool("/sbin/lvcreate", storalis::test::tool_answer("", 3));
    New("/dev/vg1,/dev/md2", "/dev/vg1/lv");
    // A tuning failure is only logged; the stripe cache is not touched after a failed read-ahead.
    EXPECT_TRUE(logged_containing("Failed to set '/dev/md2''s readahead to 16384d ")) << all_messages();
    EXPECT_EQ(sb_->read("/sys/block/md2/md/stripe_cache_size"), "256\n");
    // The read-ahead failure does not stop creation: vgcreate still runs once.
    EXPECT_EQ(CallsOf("/sbin/vgcreate").size(), 1u);
    EXPECT_TRUE(logged_containing("Failed to '/sbin/lvcreate -C y --readahead 19456 /dev/vg1 -n lv -l100%VG'"))
        << all_messages();
    EXPECT_TRUE(logged_containing("Failed to create LVM /dev/vg1")) << all_messages();
    // The VG exists and is recorded; nothing is rolled back.
    EXPECT_THAT(Sections(sb_->read("/etc/lvm.conf")), ElementsAre("/dev/vg1"));
}

TEST_F(VgsmithNew, ArgumentsReachTheToolsAsOneWord)
{
    // Several commas: the device is everything after the first.
    New("/dev/vg1,/dev/md2,/dev/md3", "/dev/vg1/lv");
    EXPECT_EQ(CallsOf("/sbin/pvcreate"), (Calls{{"-ff", "-y", "/dev/md2,/dev/md3"}}));
    // blockdev receives the same single argument, comma included.
    EXPECT_EQ(CallsOf("/sbin/blockdev"), (Calls{{"--setra", "16384", "/dev/md2,/dev/md3"}}));

    // Shell syntax is just text of the argument.
    sb_->fake_tool("/sbin/pvcreate");
    New("/dev/vg1,/dev/md2;touch /tmp/owned", "/dev/vg1/lv");
    EXPECT_EQ(CallsOf("/sbin/pvcreate"), (Calls{{"-ff", "-y", "/dev/md2;touch /tmp/owned"}}));
    // No file appears, so the text never went through a shell.
    EXPECT_FALSE(sb_->exists("/tmp/owned"));
}

TEST_F(VgsmithNew, UnusablePathsRunNothing)
{
    const std::string long_path = "/dev/" + std::string(300, 'v');
    // The printed path is the VG part plus /lv even when the argument is rejected, as the second
    // column shows.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/dev/vg1,-y", "/dev/vg1/lv"},                       // would read as an option
        {"/dev/vg1,md2", "/dev/vg1/lv"},                      // not a path
        {"/dev/vg1,", "/dev/vg1/lv"},                         // no device
        {",/dev/md2", "/lv"},                                 // no VG
        {"-y,/dev/md2", "-y/lv"},
        {long_path + ",/dev/md2", long_path + "/lv"},         // longer than the records hold
        {"/dev/vg1," + long_path, "/dev/vg1/lv"},
    };
    for (const auto &[argument, printed] : cases) {
        New(argument, printed);
        // No tool in kTools is called for any rejected argument.
        for (const std::string &tool : kTools)
            EXPECT_TRUE(CallsOf(tool).empty()) << argument << " ran " << tool;
    }
    // No record file is written for any of these cases.
    EXPECT_FALSE(sb_->exists("/etc/lvm.conf"));
}

} // namespace
} // namespace vgsmith_test
