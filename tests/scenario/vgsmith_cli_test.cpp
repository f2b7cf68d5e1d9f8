// vgsmith's command line: which job runs, the usage text and the exit values.
#include <fstream>
#include <iterator>

#include "vgsmith_scenario.h"

namespace vgsmith_test {
namespace {

class VgsmithCli : public VgsmithScenario {};

TEST_F(VgsmithCli, UsageCases)
{
    const std::vector<std::vector<std::string>> usage_cases = {
        {},                                         // no argument
        {"-N", "/dev/vg1"},                         // no comma
        {"-N", "/dev/vg1,/dev/md2", "extra"},       // one argument too many
        {"-C", "-N", "/dev/vg1,/dev/md2"},          // argc 4
        {"-N", "/dev/vg1,/dev/md2", "-C"},          // argc 4 as well
        {"-D", "-C"},                               // argc 3
        {"-C", "x"},
        {"-D", "x"},
        {"-x"},                                     // unknown option
        {"-N"},                                     // option without its argument
    };
    for (const auto &args : usage_cases) {
        RunResult r = Vgsmith(args);
        std::string shown;
        for (const auto &a : args)
            shown += a + " ";
        EXPECT_EQ(r.status, 255) << shown << r;
        EXPECT_EQ(r.out, kUsage) << shown;
    }
    // No job ran.
    for (const std::string &tool : kTools)
        EXPECT_TRUE(CallsOf(tool).empty()) << tool;
}

TEST_F(VgsmithCli, DumpRunsForDashDAndForALoneArgument)
{
    for (const std::vector<std::string> &args : {std::vector<std::string>{"-D"}, std::vector<std::string>{"foo"}}) {
        sb_->clear_syslog();
        RunResult r = Vgsmith(args);
        EXPECT_EQ(r.status, 0) << r;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(logged_containing("LVM configuration /etc/lvm.conf does not exist")) << all_messages();
    }
    EXPECT_EQ(CallsOf("/sbin/vgs").size(), 2u);
    EXPECT_TRUE(CallsOf("/sbin/lvm").empty());
}

TEST_F(VgsmithCli, CleanRunsForDashC)
{
    RunResult r = Vgsmith({"-C"});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(CallsOf("/sbin/lvm"), (Calls{{"pvscan"}}));
    EXPECT_TRUE(CallsOf("/sbin/vgs").empty());
}

TEST_F(VgsmithCli, NewPrintsTheLvPathWithoutNewlineEvenOnFailure)
{
    sb_->fake_tool("/sbin/pvcreate", storalis::test::tool_answer("", 5));
    RunResult r = Vgsmith({"-N", "/dev/vg1,/dev/md2"});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, "/dev/vg1/lv");
    EXPECT_EQ(CallsOf("/sbin/pvcreate").size(), 1u);
    EXPECT_TRUE(CallsOf("/sbin/vgcreate").empty());
    EXPECT_TRUE(logged_containing("Failed to create LVM /dev/vg1")) << all_messages();
    EXPECT_FALSE(sb_->exists("/etc/lvm.conf"));
}

TEST_F(VgsmithCli, LaterDashNReplacesTheEarlierArgument)
{
    RunResult r = Vgsmith({"-N", "/dev/vg1,/dev/md2", "-N", "/dev/vg7,/dev/md9"});
    // argc 5: usage, whatever the arguments.
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, kUsage);
}

TEST_F(VgsmithCli, ClosedStandardStreams)
{
    // The tools' output still reaches the tool, not some stray descriptor.
    sb_->fake_tool("/sbin/vgs", storalis::test::tool_script(
                                    "if [ \"$3\" = vg_name,vg_uuid ]; then echo '  vg3|u3'; else echo '  /dev/md5'; fi\n"));
    // A copy inside the appliance tree, so the shell can start it there.
    std::ifstream program(VGSMITH_PATH, std::ios::binary);
    sb_->install("/usr/bin/vgsmith", std::string(std::istreambuf_iterator<char>(program), {}));
    RunResult r = sb_->run({"/bin/sh", "-c", "exec /usr/bin/vgsmith -D <&- >&- 2>&-"});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_THAT(Sections(sb_->read("/etc/lvm.conf")), testing::ElementsAre("/dev/vg3"));
}

} // namespace
} // namespace vgsmith_test
