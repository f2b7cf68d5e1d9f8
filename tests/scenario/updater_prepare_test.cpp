// Kernel preparation: the uptime rule, the MTD driver buffer and the eth0 MTU.
#include "updater_scenario.h"

namespace {

using namespace updater_scenario;

// uptime is in seconds, junior and initrd describe the model, and code is the expected exit
// status.
struct UptimeCase {
    const char *name;
    uint32_t uptime;
    bool junior;
    bool initrd;
    int code;
};

class UpdaterUptime : public UpdaterScenario, public ::testing::WithParamInterface<UptimeCase> {};

// Old builds up to 350 reserve no MTD buffer; a normal-class model with /initrd must then
// have been rebooted shortly before.
TEST_P(UpdaterUptime, OldBuildNeedsFreshBoot)
{
    const UptimeCase &c = GetParam();
    // Build 300 is at or below 350, so the uptime rule applies and no buffer is reserved.
    appliance.release.buildnumber = "300";
    appliance.junior = c.junior;
    appliance.initrd = c.initrd;
    // A junior model needs its own flash layout and images, or the run would fail for other
    // reasons.
    if (c.junior) {
        flash = junior_flash();
        package.images = model_images(true, 3000);
    }
    flash.uptime_seconds = c.uptime;
    run();
    EXPECT_EQ(result.status, c.code) << dump();
    EXPECT_FALSE(journal_mentions("mtd-buffer")) << dump();
    // Code 24 is raised after the analysis reaches "A:100" and before flashing. It leaves a reboot
    // request in the message file.
    if (c.code == 24) {
        EXPECT_EQ(progress(), (std::vector<std::string>{"A:0", "A:10", "A:100", "A:-24"}));
        EXPECT_EQ(message(), "extramsg=\"To perform upgrade task, you have to REBOOT your Storalis first.\"\n");
        EXPECT_EQ(log_lines().back(), "Failed to accomplish the update! (errno = 24)");
    } else {
        EXPECT_EQ(message(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Systems, UpdaterUptime,
                         ::testing::Values(UptimeCase{"up_300", 300, false, true, 0},
                                           UptimeCase{"up_301", 301, false, true, 24},
                                           UptimeCase{"junior_up_301", 301, true, true, 0},
                                           UptimeCase{"no_initrd_up_301", 301, false, false, 0}),
                         [](const ::testing::TestParamInfo<UptimeCase> &param) {
                             return std::string(param.param.name);
                         });

// Build 351, the first above the old-build limit, ignores even a long uptime. It reserves the
// buffer (reserve=1) and frees it again (reserve=0), and both calls return 0.
TEST_F(UpdaterScenario, NewerBuildIgnoresUptime)
{
    appliance.release.buildnumber = "351";
    flash.uptime_seconds = 100000;
    run();
    EXPECT_EQ(result.status, 0) << dump();
    EXPECT_TRUE(journal_has("mtd-buffer - reserve=1 -> 0")) << dump();
    EXPECT_TRUE(journal_has("mtd-buffer - reserve=0 -> 0")) << dump();
}

TEST_F(UpdaterScenario, BufferThatCannotBeReservedEndsWith23)
{
    // This fault makes the first buffer request fail with errno 12, so the run stops with 23
    // before any erase.
    flash.state_extra.push_back("fault fail op=mtd-buffer target=- nth=1 errno=12");
    run();
    EXPECT_EQ(result.status, 23) << dump();
    EXPECT_TRUE(logged_around("main(", "): fail to malloc mtd driver buffer, error = 12")) << dump();
    EXPECT_EQ(progress(), (std::vector<std::string>{"A:0", "A:10", "A:100", "A:-23"}));
    EXPECT_EQ(message(), "extramsg=\"Please reboot the system and upgrade immediately.\"\n");
    EXPECT_FALSE(journal_mentions("mtd-erase")) << dump();
}

TEST_F(UpdaterScenario, KernelWithoutBufferCallCarriesOn)
{
    // Without syscall 405 in the simulated kernel, both reserving and freeing report error 38, and
    // the run still finishes with "R:0".
    flash.syscall_405 = false;
    run();
    EXPECT_EQ(result.status, 0) << dump();
    EXPECT_TRUE(logged_around("main(", "): fail to malloc mtd driver buffer, error = 38")) << dump();
    EXPECT_TRUE(logged_around("main(", "): fail to free mtd driver buffer, error = 38")) << dump();
    EXPECT_EQ(last_progress(), "R:0");
    EXPECT_EQ(message(), "");
}

class UpdaterMtu : public UpdaterScenario {
public:
    void SetUp() override
    {
        UpdaterScenario::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Together these make eth0 a gigabit interface with MTU support switched on and its stored
        // MTU at 9000.
        appliance.defaults_info = {{"supportMTU", "yes"}};
        set_key(appliance.info, "eth0_mtu", "9000");
        flash.state_extra.push_back("net eth0 flags=up,broadcast,running,multicast mtu=9000 speed=1000 duplex=full");
    }

    std::vector<std::string> mtu_changes() const
    {
        std::vector<std::string> changes;
        // The const_cast lets this const helper call sb(). Only journal lines that start with
        // "net-set-mtu" are kept, in the order they were recorded.
        for (const std::string &line : sim_journal(const_cast<UpdaterMtu *>(this)->sb())) {
            if (line.starts_with("net-set-mtu")) {
                changes.push_back(line);
            }
        }
        return changes;
    }
};

TEST_F(UpdaterMtu, GigabitEth0RunsAt1500AndGetsItsMtuBack)
{
    run();
    EXPECT_EQ(result.status, 0) << dump();
    // eth0 runs the update at 1500 and is then put back to 9000. The stored setting keeps "9000"
    // throughout.
    EXPECT_EQ(mtu_changes(), (std::vector<std::string>{"net-set-mtu eth0 mtu=1500 -> 0", "net-set-mtu eth0 mtu=9000 -> 0"}))
        << dump();
    EXPECT_NE(sb().read("/etc/kivoinfo.conf").find("eth0_mtu=\"9000\""), std::string::npos);
}

TEST_F(UpdaterMtu, NotForcedWhenTheAnalysisRefuses)
{
    package.release.buildnumber = "400";
    run();
    EXPECT_EQ(result.status, 10) << dump();
    EXPECT_TRUE(mtu_changes().empty()) << dump();
}

TEST_F(UpdaterMtu, RestoredAfterFailureOnceForced)
{
    // The buffer fault comes after the MTU was forced to 1500, yet the failing run still restores
    // 9000.
    flash.state_extra.push_back("fault fail op=mtd-buffer target=- nth=1 errno=16");
    run();
    EXPECT_EQ(result.status, 23) << dump();
    EXPECT_EQ(mtu_changes(), (std::vector<std::string>{"net-set-mtu eth0 mtu=1500 -> 0", "net-set-mtu eth0 mtu=9000 -> 0"}))
        << dump();
}

TEST_F(UpdaterMtu, LeftAloneWhenAlready1500)
{
    // With eth0_mtu already at 1500, nothing is changed in either direction.
    set_key(appliance.info, "eth0_mtu", "1500");
    run();
    EXPECT_EQ(result.status, 0) << dump();
    EXPECT_TRUE(mtu_changes().empty()) << dump();
}

TEST_F(UpdaterMtu, LeftAloneWithoutMtuSupport)
{
    appliance.defaults_info = {{"supportMTU", "no"}};
    run();
    EXPECT_EQ(result.status, 0) << dump();
    EXPECT_TRUE(mtu_changes().empty()) << dump();
}

}  // namespace
