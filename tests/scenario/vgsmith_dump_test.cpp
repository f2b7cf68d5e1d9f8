// vgsmith -D: /etc/lvm.conf and /tmp/lvm.status brought up to date with what the LVM tools report.
#include "vgsmith_scenario.h"

namespace vgsmith_test {
namespace {

using testing::ElementsAre;

// Fixture whose Dump() runs vgsmith -D and requires exit 0 with nothing on standard output.
class VgsmithDump : public VgsmithScenario {
protected:
    void Dump()
    {
        RunResult r = Vgsmith({"-D"});
        ASSERT_EQ(r.status, 0) << r;
        EXPECT_EQ(r.out, "");
    }
};

TEST_F(VgsmithDump, NothingConfiguredAndNothingKnown)
{
    // A status file left from a VG that is neither configured nor reported by the tools is
    // expected to be deleted, and no lvm.conf is created.
    sb_->write("/tmp/lvm.status", "[/dev/vg9]\n\t/dev/md9=\"normal\"\n");
    Dump();
    EXPECT_TRUE(logged_containing("LVM configuration /etc/lvm.conf does not exist")) << all_messages();
    EXPECT_TRUE(logged_containing("NO superblock of VG found")) << all_messages();
    EXPECT_FALSE(sb_->exists("/tmp/lvm.status"));
    EXPECT_FALSE(sb_->exists("/etc/lvm.conf"));
    // The messages carry the reporting unit and line.
    auto messages = sb_->syslog_messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_THAT(messages, testing::Contains(testing::MatchesRegex("vgsmith\\.cpp:[0-9]+ NO superblock of VG found")));
}

TEST_F(VgsmithDump, PresenceOfTheConfiguredPvs)
{
    sb_->write("/etc/lvm.conf", "[/dev/vg1]\n\t/dev/md2=\" \"\n\tuuid=\"u1\"\n"
                                "[/dev/vg2]\n\t/dev/md3=\" \"\n\t/dev/md4=\" \"\n\tuuid=\"u2\"\n");
    // pvs reports only md3, in vg2 with uuid u2; md2 and md4 go unreported.
    PvsKnows("  /dev/md3|vg2|u2\n");
    Dump();
    // vg1 lost its only PV; vg2 keeps one of two.
    EXPECT_EQ(SortedLines(sb_->read("/tmp/lvm.status")),
              SortedLines("[/dev/vg2]\n\t/dev/md3=\"normal\"\n\t/dev/md4=\"missing\"\n\tuuid=\"u2\"\n"));
    // lvm.conf keeps both of vg2's PVs with the blank value; only the status file records which
    // one is missing.
    EXPECT_EQ(SortedLines(sb_->read("/etc/lvm.conf")),
              SortedLines("[/dev/vg2]\n\t/dev/md3=\" \"\n\t/dev/md4=\" \"\n\tuuid=\"u2\"\n"));
    // Each configured PV is asked for alone.
    auto calls = CallsOf("/sbin/pvs");
    // Sorted so that the comparison does not depend on the order in which the PVs are queried.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (Calls{{"--noheading", "-o", "pv_name,vg_name,vg_uuid", "--separator", "|", "/dev/md2"},
                            {"--noheading", "-o", "pv_name,vg_name,vg_uuid", "--separator", "|", "/dev/md3"},
                            {"--noheading", "-o", "pv_name,vg_name,vg_uuid", "--separator", "|", "/dev/md4"}}));
}

TEST_F(VgsmithDump, VgOnlyTheToolsKnowIsAddedWithAllPvsNormal)
{
    // vgs lists vg3, and its PV listing carries trailing spaces after each name, which are
    // expected to be trimmed in both files.
    VgsKnows("  vg3|uuid-3\n", {{"/dev/vg3", "  /dev/md5      \n  /dev/md6 \n"}});
    Dump();
    EXPECT_EQ(SortedLines(sb_->read("/tmp/lvm.status")),
              SortedLines("[/dev/vg3]\n\t/dev/md5=\"normal\"\n\t/dev/md6=\"normal\"\n\tuuid=\"uuid-3\"\n"));
    EXPECT_EQ(SortedLines(sb_->read("/etc/lvm.conf")),
              SortedLines("[/dev/vg3]\n\t/dev/md5=\" \"\n\t/dev/md6=\" \"\n\tuuid=\"uuid-3\"\n"));
    // First the VG listing, then one PV listing per VG found, with the VG path as its last
    // argument.
    EXPECT_EQ(CallsOf("/sbin/vgs"), (Calls{{"--noheading", "-o", "vg_name,vg_uuid", "--separator", "|"},
                                           {"--noheading", "-o", "pv_name", "/dev/vg3"}}));
}

TEST_F(VgsmithDump, VgNamedDataOnlyWhileTheListIsEmpty)
{
    // With lvm.conf absent the list starts empty, so the VG named data is added.
    VgsKnows("  data|ud\n", {{"/dev/data", "  /dev/md7\n"}});
    Dump();
    EXPECT_THAT(Sections(sb_->read("/etc/lvm.conf")), ElementsAre("/dev/data"));

    // With a VG in the list the search cannot handle the name and the VG stays out.
    sb_->clear_syslog();
    sb_->write("/etc/lvm.conf", "[/dev/vg1]\n\t/dev/md2=\" \"\n\tuuid=\"u1\"\n");
    PvsKnows("  /dev/md2|vg1|u1\n");
    Dump();
    EXPECT_THAT(Sections(sb_->read("/etc/lvm.conf")), ElementsAre("/dev/vg1"));
    EXPECT_THAT(Sections(sb_->read("/tmp/lvm.status")), ElementsAre("/dev/vg1"));
    EXPECT_TRUE(logged_containing("Unsupported path: /dev/data")) << all_messages();
}

TEST_F(VgsmithDump, EmptySectionInTheConfigurationIsNoVg)
{
    // vg1 has a header but no keys; it is expected to be dropped without the enumeration error
    // being logged.
    sb_->write("/etc/lvm.conf", "[/dev/vg1]\n[/dev/vg2]\n\t/dev/md3=\" \"\n\tuuid=\"u2\"\n");
    PvsKnows("  /dev/md3|vg2|u2\n");
    Dump();
    EXPECT_FALSE(logged_containing("Failed to enum vg info")) << all_messages();
    EXPECT_EQ(SortedLines(sb_->read("/etc/lvm.conf")), SortedLines("[/dev/vg2]\n\t/dev/md3=\" \"\n\tuuid=\"u2\"\n"));
    EXPECT_EQ(SortedLines(sb_->read("/tmp/lvm.status")),
              SortedLines("[/dev/vg2]\n\t/dev/md3=\"normal\"\n\tuuid=\"u2\"\n"));
}

TEST_F(VgsmithDump, OrderOfTheFiles)
{
    sb_->write("/etc/lvm.conf", "[/dev/vg1]\n\t/dev/md2=\" \"\n\tuuid=\"u1\"\n"
                                "[/dev/vg2]\n\t/dev/md3=\" \"\n\tuuid=\"u2\"\n");
    // vg1 and vg2 are already configured, while vg5 and vg6 are known only to the tools.
    PvsKnows("  /dev/md2|vg1|u1\n  /dev/md3|vg2|u2\n  /dev/md8|vg5|u5\n  /dev/md9|vg6|u6\n");
    VgsKnows("  vg1|u1\n  vg2|u2\n  vg5|u5\n  vg6|u6\n",
             {{"/dev/vg1", "  /dev/md2\n"}, {"/dev/vg2", "  /dev/md3\n"}, {"/dev/vg5", "  /dev/md8\n"},
              {"/dev/vg6", "  /dev/md9\n"}});
    Dump();
    // New VGs first, most recently pushed first; then the old file's VGs reversed.
    EXPECT_THAT(Sections(sb_->read("/etc/lvm.conf")), ElementsAre("/dev/vg5", "/dev/vg6", "/dev/vg2", "/dev/vg1"));
    EXPECT_THAT(Sections(sb_->read("/tmp/lvm.status")), ElementsAre("/dev/vg5", "/dev/vg6", "/dev/vg2", "/dev/vg1"));
    // The next dump adds none twice and turns the order round again.
    Dump();
    // The file written by the first dump, vg5, vg6, vg2, vg1, comes back reversed.
    EXPECT_THAT(Sections(sb_->read("/etc/lvm.conf")), ElementsAre("/dev/vg1", "/dev/vg2", "/dev/vg6", "/dev/vg5"));
}

TEST_F(VgsmithDump, MalformedToolOutput)
{
    // A 300-character VG name with a 400-character uuid, for which no PV listing is provided.
    std::string long_name(300, 'n');
    // Lines without "|", without a newline, with over-long fields; a VG whose PV list is empty.
    VgsKnows("  vg1\n  vg2|u2|x\n  vg" + long_name + "|" + std::string(400, 'u') + "\n  vg4|u4",
             {{"/dev/vg1", "  /dev/md2"}, {"/dev/vg2", "  /dev/md3\n\n"}, {"/dev/vg4", "  /dev/md5\n"}});
    Dump();
    // The over-long VG has no PV: the whole listing fails and nothing is added.
    EXPECT_TRUE(logged_containing("Failed to get pv by doing")) << all_messages();
    EXPECT_TRUE(logged_containing("Failed to enum all sb of VG")) << all_messages();
    // Neither file is written when the listing fails.
    EXPECT_FALSE(sb_->exists("/etc/lvm.conf"));

    // The same output without the over-long VG: the three remaining VGs are all added.
    VgsKnows("  vg1\n  vg2|u2|x\n  vg4|u4", {{"/dev/vg1", "  /dev/md2"}, {"/dev/vg2", "  /dev/md3\n\n"},
                                            {"/dev/vg4", "  /dev/md5\n"}});
    Dump();
    std::string status = sb_->read("/tmp/lvm.status");
    EXPECT_THAT(Sections(status), ElementsAre("/dev/vg1", "/dev/vg2", "/dev/vg4"));
    // Only the first "|" separates the name from the uuid, so the rest, u2|x, becomes the uuid.
    EXPECT_NE(status.find("\tuuid=\"u2|x\"\n"), std::string::npos) << status;
    // The PV line without a trailing newline is still read.
    EXPECT_NE(status.find("\t/dev/md2=\"normal\"\n"), std::string::npos) << status;
}

TEST_F(VgsmithDump, UnreadableConfigurationLeavesTheFilesAlone)
{
    // A header line too long for the section reader makes the file unreadable.
    std::string text = "[/dev/vg" + std::string(1100, '1') + "]\n\tuuid=\"u\"\n";
    // The status file holds text that is not a valid record, to show that it is not rewritten
    // either.
    sb_->write("/etc/lvm.conf", text);
    sb_->write("/tmp/lvm.status", "old\n");
    Dump();
    EXPECT_TRUE(logged_containing("Failed to enum vg info from /etc/lvm.conf")) << all_messages();
    EXPECT_EQ(sb_->read("/etc/lvm.conf"), text);
    EXPECT_EQ(sb_->read("/tmp/lvm.status"), "old\n");
    // The run stops before asking the tools anything.
    EXPECT_TRUE(CallsOf("/sbin/vgs").empty());
}

TEST_F(VgsmithDump, SectionName200Long)
{
    // 7 + 193 = 200 characters; the name written back keeps only its first 127.
    std::string name = "/dev/vg" + std::string(193, '3');
    sb_->write("/etc/lvm.conf", "[" + name + "]\n\t/dev/md2=\" \"\n\tuuid=\"u\"\n");
    PvsKnows("  /dev/md2|vg1|u\n");
    Dump();
    EXPECT_THAT(Sections(sb_->read("/etc/lvm.conf")), ElementsAre(name.substr(0, 127)));
}

} // namespace
} // namespace vgsmith_test
