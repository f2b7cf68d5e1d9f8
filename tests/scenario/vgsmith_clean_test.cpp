// vgsmith -C: LVM labels on plain disks removed, with any VG they belong to.
#include "vgsmith_scenario.h"

namespace vgsmith_test {
namespace {

using storalis::test::ToolReply;

class VgsmithClean : public VgsmithScenario {
protected:
    void Clean()
    {
        RunResult r = Vgsmith({"-C"});
        ASSERT_EQ(r.status, 0) << r;
        EXPECT_EQ(r.out, "");
    }
    // pvs prints outputs[n] on call n + 1, then nothing.
    void PvsPasses(const std::vector<std::string> &outputs)
    {
        std::vector<ToolReply> passes;
        for (const std::string &out : outputs)
            passes.push_back(ToolReply{out, "", 0});
        sb_->fake_tool("/sbin/pvs", storalis::test::tool_sequence(passes));
    }
};

TEST_F(VgsmithClean, LabelInAVgTakesTheVgWithIt)
{
    sb_->write("/tmp/lvm.status", "[/dev/vg1]\n\t/dev/md2=\"normal\"\n\t/dev/sdb1=\"normal\"\n\tuuid=\"U\"\n");
    sb_->mkdir("/dev/vg1");
    PvsPasses({{"  /dev/md2|vg1|U\n  /dev/sdb1|vg1|U\n"}, {"  /dev/sdb1||\n"}});
    Clean();
    EXPECT_EQ(CallsOf("/sbin/lvm"), (Calls{{"pvscan"}, {"pvscan"}, {"pvscan"}}));
    EXPECT_EQ(CallsOf("/sbin/pvs").size(), 3u);
    EXPECT_EQ(CallsOf("/sbin/lvremove"), (Calls{{"-f", "/dev/vg1/lv"}}));
    EXPECT_EQ(CallsOf("/sbin/vgremove"), (Calls{{"/dev/vg1"}}));
    // The /dev/sd... key is not read back from the status file; the next pass removes its label.
    EXPECT_EQ(CallsOf("/sbin/pvremove"), (Calls{{"-ff", "-y", "/dev/md2"}, {"-ff", "-y", "/dev/sdb1"}}));
    EXPECT_EQ(CallsOf("/sbin/dmsetup"), (Calls{{"remove", "/dev/mapper/vg1-lv"}}));
    EXPECT_FALSE(sb_->exists("/dev/vg1"));
}

TEST_F(VgsmithClean, OrphanLabel)
{
    PvsPasses({{"  /dev/md2||\n  /dev/sdc||\n  /dev/hda1||\n"}, {"  /dev/md2||\n  /dev/hda1||\n"}});
    Clean();
    EXPECT_EQ(CallsOf("/sbin/pvremove"), (Calls{{"-ff", "-y", "/dev/sdc"}}));
    EXPECT_EQ(CallsOf("/sbin/lvm").size(), 2u);
    EXPECT_TRUE(CallsOf("/sbin/vgremove").empty());
}

TEST_F(VgsmithClean, NothingToRemove)
{
    PvsPasses({{"  /dev/md2|vg1|U\n"}});
    Clean();
    EXPECT_EQ(CallsOf("/sbin/lvm"), (Calls{{"pvscan"}}));
    EXPECT_EQ(CallsOf("/sbin/pvs"), (Calls{{"--noheading", "-o", "pv_name,vg_name,vg_uuid", "--separator", "|"}}));
    EXPECT_TRUE(CallsOf("/sbin/pvremove").empty());
}

TEST_F(VgsmithClean, LabelThatCannotBeRemovedEndsTheJob)
{
    sb_->fake_tool("/sbin/pvs", storalis::test::tool_answer("  /dev/sdc||\n"));
    sb_->fake_tool("/sbin/pvremove", storalis::test::tool_answer("", 5));
    Clean();
    // The second pass finds what the first found: no third attempt.
    EXPECT_EQ(CallsOf("/sbin/pvremove").size(), 1u);
    EXPECT_EQ(CallsOf("/sbin/pvs").size(), 2u);
    EXPECT_TRUE(logged_containing("Failed to pvremove '/dev/sdc'")) << all_messages();
    EXPECT_TRUE(logged_containing("Failed to remove LVM label on /dev/sdc")) << all_messages();
}

TEST_F(VgsmithClean, ChangingListingsStopAtTheBound)
{
    // A tool that reports a new label on every pass cannot keep the job running for ever.
    sb_->fake_tool("/sbin/pvs", storalis::test::tool_script("printf '  /dev/sd%s||\\n' \"$CALL\"\n"));
    Clean();
    EXPECT_EQ(CallsOf("/sbin/pvs").size(), 16u);
    EXPECT_EQ(CallsOf("/sbin/pvremove").size(), 16u);
}

TEST_F(VgsmithClean, FailedScanStopsBeforeTheListing)
{
    sb_->fake_tool("/sbin/lvm", storalis::test::tool_answer("", 1));
    Clean();
    EXPECT_TRUE(CallsOf("/sbin/pvs").empty());
    EXPECT_TRUE(logged_containing("Failed to '/sbin/lvm pvscan', errno=[256]")) << all_messages();
}

TEST_F(VgsmithClean, VgNotInTheStatusFileKeepsItsLabels)
{
    PvsPasses({{"  /dev/sdb1|vg3|U\n"}, {"  /dev/sdb1||\n"}});
    Clean();
    EXPECT_EQ(CallsOf("/sbin/vgremove"), (Calls{{"/dev/vg3"}}));
    EXPECT_TRUE(logged_containing("Failed to get vg configuration /dev/vg3")) << all_messages();
    EXPECT_TRUE(logged_containing("failed to remove VG /dev/vg3")) << all_messages();
    EXPECT_EQ(CallsOf("/sbin/pvremove"), (Calls{{"-ff", "-y", "/dev/sdb1"}}));
}

TEST_F(VgsmithClean, MalformedListing)
{
    // Lines without separators or newline, over-long and odd VG names.
    std::string long_pv = "/dev/sd" + std::string(300, 'z');
    PvsPasses({{"  /dev/sdd\n  " + long_pv + "||\n  /dev/sde|vg1/../../etc|U\n  /dev/sdf|vg4"}, {""}});
    Clean();
    // A VG path with a "/" in its name, or a PV name cut to its field, removes nothing.
    EXPECT_EQ(CallsOf("/sbin/lvremove"), (Calls{{"-f", "/dev/vg4/lv"}}));
    EXPECT_EQ(CallsOf("/sbin/vgremove"), (Calls{{"/dev/vg4"}}));
    EXPECT_EQ(CallsOf("/sbin/pvremove"), (Calls{{"-ff", "-y", "/dev/sdd"}}));
}

} // namespace
} // namespace vgsmith_test
