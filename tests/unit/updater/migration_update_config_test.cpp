// The configuration steps after flashing: removals, the saved configuration,
// crontab clean-ups, the SqueezeCenter message files and the eventtest key.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sandbox_fixture.h"
#include "run/run.h"

namespace {

using storalis::test::FakeTool;
using storalis::test::ToolReply;
using SandboxedTest = storalis::test::SandboxFixture;

class UpdateConfigTest : public SandboxedTest {
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        // If the base fixture skipped the test, no sandbox files are written.
        if (IsSkipped()) {
            return;
        }
        // The eventtest key lets the tests see whether it is removed, and eth0_mtu shows that the
        // other keys survive.
        sb().write("/etc/kivoinfo.conf", "eth0_mtu=\"1500\"\neventtest=\"1\"\n");
        sb().write("/etc/crontab", kCrontab, 0600);
    }

    // Runs UPDTUpdateConfig with the given due flags; its result.
    int Run(const UPDT_DUE_FLAGS &due, const char *volume = "/volume1")
    {
        int result = 99;
        const std::string vol = volume;
        // The due flags and the volume are set inside the sandbox call, just before
        // UPDTUpdateConfig runs.
        const storalis::test::RunResult run = sb().call([&] {
            UPDTDriverState()->due = due;
            // snprintf cuts the volume to the size of the state buffer and always terminates it.
            snprintf(UPDTDriverState()->volume, sizeof(UPDTDriverState()->volume), "%s", vol.c_str());
            // Only -1 is mapped to status 2; every other result becomes 0, which Run reports as
            // success.
            return UPDTUpdateConfig() == -1 ? 2 : 0;
        });
        EXPECT_FALSE(run.signalled) << run;
        result = run.status == 2 ? -1 : run.status;
        return result;
    }

    // Target of a symbolic link in the appliance tree, or "" when it is none.
    std::string LinkTarget(const std::string &path)
    {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(sb().host_path(path), error);
        return error ? "" : target.string();
    }

    // Three jobs follow the header line; the cleaned crontab keeps only the netbkp job.
    static constexpr const char *kCrontab =
        "#minute\thour\tmday\tmonth\twday\twho\tcommand\n"
        "0\t3\t*\t*\t*\troot\t/usr/kivo/pgsql/bin/vacuumdb -a\n"
        "10\t0\t*\t*\t*\troot\t/bin/rm -f /var/log/*.html\n"
        "20\t1\t*\t*\t0\troot\t/usr/kivo/bin/netbkp 1\n";
    static constexpr const char *kCleanCrontab =
        "#minute\thour\tmday\tmonth\twday\twho\tcommand\n"
        "20\t1\t*\t*\t0\troot\t/usr/kivo/bin/netbkp 1\n";
};

// With no flags set, manutil.conf and php.ini are still removed, but rc.atalk stays because
// removing it needs rmRcAtalk. The crontab is cleaned and keeps its mode, and the eventtest key
// stays.
TEST_F(UpdateConfigTest, UnconditionalStepsRunWithoutDueFlags)
{
    sb().write("/usr/kivo/etc/manutil.conf", "x");
    sb().write("/usr/kivo/etc/php.ini", "x");
    sb().write("/usr/kivo/etc/rc.atalk", "x");
    EXPECT_EQ(Run(UPDT_DUE_FLAGS {}), 0);
    EXPECT_FALSE(sb().exists("/usr/kivo/etc/manutil.conf"));
    EXPECT_FALSE(sb().exists("/usr/kivo/etc/php.ini"));
    EXPECT_TRUE(sb().exists("/usr/kivo/etc/rc.atalk"));
    EXPECT_EQ(sb().read("/etc/crontab"), kCleanCrontab);
    EXPECT_EQ(sb().mode("/etc/crontab"), 0600u);
    EXPECT_NE(sb().read("/etc/kivoinfo.conf").find("eventtest"), std::string::npos);
}

TEST_F(UpdateConfigTest, DueRemovalsAndMissingFilesSucceed)
{
    for (const char *path : {"/usr/kivo/etc/rc.atalk", "/usr/kivo/etc/papd.conf", "/usr/kivo/etc/rc.d/S78JumboFrame.sh"}) {
        sb().write(path, "x");
    }
    // /etc/profile is removed first, so rmProfile is set for a file that does not exist and the
    // run must still succeed.
    sb().remove("/etc/profile");
    UPDT_DUE_FLAGS due {};
    due.rmRcAtalk = due.rmPapdConf = due.rmProfile = due.rmJumboFrame = 1;
    EXPECT_EQ(Run(due), 0) << all_messages();
    for (const char *path : {"/usr/kivo/etc/rc.atalk", "/usr/kivo/etc/papd.conf", "/usr/kivo/etc/rc.d/S78JumboFrame.sh"}) {
        EXPECT_FALSE(sb().exists(path)) << path;
    }
}

TEST_F(UpdateConfigTest, UnremovableProfileFailsAfterAllOtherSteps)
{
    // Writing a file beneath the path makes /etc/profile a non-empty directory, so removing it
    // fails with errno 21.
    sb().write("/etc/profile/inside", "x");  // a non-empty directory in its place
    sb().write("/usr/kivo/etc/manutil.conf", "x");
    sb().write("/usr/kivo/etc/php.ini", "x");
    sb().write("/usr/kivo/etc/rc.d/S78JumboFrame.sh", "x");
    UPDT_DUE_FLAGS due {};
    due.rmProfile = due.rmJumboFrame = due.removeEventTest = 1;
    // The failed profile removal makes the whole run return -1, yet the steps that follow it still
    // run.
    EXPECT_EQ(Run(due), -1);
    EXPECT_TRUE(logged_around("updater:", "(UPDTUpdateConfig) Failed to remove /etc/profile, errno=(21)[Is a directory]"))
        << all_messages();
    // Every later step still ran.
    EXPECT_FALSE(sb().exists("/usr/kivo/etc/rc.d/S78JumboFrame.sh"));
    EXPECT_FALSE(sb().exists("/usr/kivo/etc/manutil.conf"));
    EXPECT_FALSE(sb().exists("/usr/kivo/etc/php.ini"));
    EXPECT_EQ(sb().read("/etc/crontab"), kCleanCrontab);
    // The eventtest key is removed even after the earlier failure, because removeEventTest is set.
    EXPECT_EQ(sb().read("/etc/kivoinfo.conf"), "eth0_mtu=\"1500\"\n");
}

TEST_F(UpdateConfigTest, UnremovablePhpIniIsOnlyLogged)
{
    // For php.ini a failed removal is only logged, and the run still returns 0.
    sb().write("/usr/kivo/etc/php.ini/inside", "x");
    EXPECT_EQ(Run(UPDT_DUE_FLAGS {}), 0);
    EXPECT_TRUE(logged_around("updater:", "(UPDTUpdateConfig) Failed to remove /usr/kivo/etc/php.ini, errno=(21)[Is a directory]"))
        << all_messages();
}

TEST_F(UpdateConfigTest, UnremovableManutilFailsTheRun)
{
    // For manutil.conf the same failure gives a different message ("Failed to update") and fails
    // the run.
    sb().write("/usr/kivo/etc/manutil.conf/inside", "x");
    EXPECT_EQ(Run(UPDT_DUE_FLAGS {}), -1);
    EXPECT_TRUE(logged_around(
        "updater:", "(UPDTUpdateConfig) Failed to update [/usr/kivo/etc/manutil.conf], errno=(21)[Is a directory]"))
        << all_messages();
}

TEST_F(UpdateConfigTest, MissingCrontabStaysMissing)
{
    sb().remove("/etc/crontab");
    EXPECT_EQ(Run(UPDT_DUE_FLAGS {}), 0);
    EXPECT_FALSE(sb().exists("/etc/crontab"));
    // With no crontab, the file is not created and no message mentions it.
    EXPECT_TRUE(all_messages().find("crontab") == std::string::npos) << all_messages();
}

TEST_F(UpdateConfigTest, EventTestKeyRemovalAndAbsence)
{
    UPDT_DUE_FLAGS due {};
    due.removeEventTest = 1;
    EXPECT_EQ(Run(due), 0);
    EXPECT_EQ(sb().read("/etc/kivoinfo.conf"), "eth0_mtu=\"1500\"\n");
    // In the second run the key is already gone: the removal failure is logged, but the run still
    // returns 0.
    EXPECT_EQ(Run(due), 0);
    EXPECT_TRUE(logged_around("updater:", " Fail to remove key [eventtest] from /etc/kivoinfo.conf, kivoerr=[0x2000]"))
        << all_messages();
}

struct SqueezeCase {
    const char *name;
    // Regular is a plain file, Link is a symbolic link that already exists, and Missing is an
    // empty directory.
    enum { Regular, Link, Missing } kind;
};

class SqueezeCenterTest : public UpdateConfigTest, public ::testing::WithParamInterface<SqueezeCase> {};

TEST_P(SqueezeCenterTest, OnlyRegularFilesBecomeLinks)
{
    const SqueezeCase &c = GetParam();
    const std::string sys = "/var/packages/SqueezeCenter/target/MySQL/errmsg.sys";
    const std::string txt = "/var/packages/SqueezeCenter/target/MySQL/errmsg.txt";
    // The same set-up is applied to both message files.
    for (const std::string &path : {sys, txt}) {
        switch (c.kind) {
        case SqueezeCase::Regular:
            sb().write(path, "old messages");
            break;
        case SqueezeCase::Link:
            // The directory is made so that the link can be created in it.
            sb().mkdir("/var/packages/SqueezeCenter/target/MySQL");
            sb().symlink("/elsewhere/errmsg", path);
            break;
        case SqueezeCase::Missing:
            sb().mkdir("/var/packages/SqueezeCenter/target/MySQL");
            break;
        }
    }
    UPDT_DUE_FLAGS due {};
    due.squeezeCenter = 1;
    EXPECT_EQ(Run(due), 0) << all_messages();
    switch (c.kind) {
    case SqueezeCase::Regular:
        EXPECT_EQ(LinkTarget(sys), "/usr/kivo/mysql/share/mysql/english/errmsg.sys");
        EXPECT_EQ(LinkTarget(txt), "/usr/kivo/mysql/share/mysql/errmsg.txt");
        break;
    case SqueezeCase::Link:
        // Existing links keep their own target.
        EXPECT_EQ(LinkTarget(sys), "/elsewhere/errmsg");
        EXPECT_EQ(LinkTarget(txt), "/elsewhere/errmsg");
        break;
    case SqueezeCase::Missing:
        // Missing files are not created.
        EXPECT_FALSE(sb().exists(sys));
        EXPECT_FALSE(sb().exists(txt));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SqueezeCenterTest,
                         ::testing::Values(SqueezeCase{"regular", SqueezeCase::Regular},
                                           SqueezeCase{"link", SqueezeCase::Link},
                                           SqueezeCase{"missing", SqueezeCase::Missing}),
                         [](const ::testing::TestParamInfo<SqueezeCase> &param) {
                             // The case name becomes the test's name suffix.
                             return std::string(param.param.name);
                         });

TEST_F(UpdateConfigTest, SavedConfigurationGoesToTheVolume)
{
    sb().write("/etc/rc", "rc");
    sb().write("/etc/fstab", "fstab");
    sb().write("/writeable/configs/a.conf", "a");
    sb().write("/writeable/configs/b.conf", "b");
    sb().write("/writeable/logs/messages", "log");
    // The volume directory exists before the run, and s@vedconfig is made inside it.
    sb().mkdir("/volume1");
    UPDT_DUE_FLAGS due {};
    due.savedConfig = 1;
    EXPECT_EQ(Run(due), 0) << all_messages();
    EXPECT_FALSE(sb().exists("/etc/rc"));
    EXPECT_FALSE(sb().exists("/etc/fstab"));
    // Files from both configs and logs land directly in s@vedconfig, without their source
    // directories.
    EXPECT_EQ(sb().read("/volume1/s@vedconfig/a.conf"), "a");
    EXPECT_EQ(sb().read("/volume1/s@vedconfig/b.conf"), "b");
    EXPECT_EQ(sb().read("/volume1/s@vedconfig/messages"), "log");
}

TEST_F(UpdateConfigTest, SavedConfigurationWithShellCharactersInVolume)
{
    // The volume comes from the command line: it must stay one argument.
    const char *volume = "/vol;touch x";
    sb().write("/writeable/configs/a.conf", "a");
    sb().write("/writeable/logs/messages", "log");
    UPDT_DUE_FLAGS due {};
    due.savedConfig = 1;
    EXPECT_EQ(Run(due, volume), 0) << all_messages();
    // The whole string, semicolon included, is used as one directory name.
    EXPECT_EQ(sb().read("/vol;touch x/s@vedconfig/a.conf"), "a");
    // No /x exists, so the text after the semicolon did not run as a command.
    EXPECT_FALSE(sb().exists("/x"));
}

TEST_F(UpdateConfigTest, SavedConfigurationWithoutLogsFailsTheRun)
{
    sb().write("/writeable/configs/a.conf", "a");
    sb().mkdir("/writeable/logs");
    UPDT_DUE_FLAGS due {};
    due.savedConfig = 1;
    EXPECT_EQ(Run(due), -1);
    EXPECT_EQ(sb().read("/volume1/s@vedconfig/a.conf"), "a");
    // Either log form is accepted; both name the copy command that failed.
    EXPECT_TRUE(logged_around("updater:", "/writeable/logs/* /volume1/s@vedconfig], errno=(0)[Success]") ||
                all_messages().find("Failed to execute szCmd=[/bin/cp -a /writeable/configs/a.conf /writeable/logs/* "
                                    "/volume1/s@vedconfig]") != std::string::npos)
        << all_messages();
}

}  // namespace
