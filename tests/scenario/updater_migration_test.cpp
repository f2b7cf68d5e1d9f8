// The migration plan in whole runs: which steps the old build number makes due, and
// where they run.
#include <sys/stat.h>

#include "updater_scenario.h"

namespace {

using namespace updater_scenario;

// A network backup set's configuration backup, and where its conversion moves it.
constexpr const char *kConfigBackup = "/var/services/NetBackup/docs/configbackup.dss";
constexpr const char *kMovedConfigBackup = "/var/services/NetBackup/docs/@app/configbackup.dss";
// The photo database step ends with this command, not installed in these scenarios.
constexpr const char *kPhotoIndexCommand = "cmd=[/usr/kivo/bin/kivoindex -R all]";

class UpdaterMigration : public UpdaterScenario {
public:
    // Index of the first system-log line that contains text, or -1.
    long line_of(const std::string &text) const
    {
        const std::vector<std::string> all = messages();
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].find(text) != std::string::npos) {
                return static_cast<long>(i);
            }
        }
        return -1;
    }

    // The running release's build number; set before the scenario is built.
    void from_build(const std::string &build)
    {
        appliance.release.buildnumber = build;
        package.release.buildnumber = "950";
    }

    void run_from_build(const std::string &build)
    {
        from_build(build);
        run();
        EXPECT_EQ(result.status, 0) << dump();
    }

    void run_built()
    {
        run();
        EXPECT_EQ(result.status, 0) << dump();
    }
};

TEST_F(UpdaterMigration, PreFlashStepsRunInOrderBeforeTheFlashIsRead)
{
    run_from_build("400");
    // The rsync secrets step (no secrets file here) and the smmsp step (no smmsp line here) run
    // before the flash is read, the photo database step (its index command is not installed here)
    // after the write.
    const long secrets = line_of("fail to open [/etc/rsyncd.secrets]");
    const long smmsp = line_of("updater (CheckAndUpdateSmmspGroup):");
    EXPECT_GE(secrets, 0) << dump();
    EXPECT_LT(secrets, smmsp) << dump();
    EXPECT_LT(smmsp, line_of("number of partitions = [")) << dump();
    EXPECT_GT(line_of("cmd=[/usr/kivo/bin/kivoindex -R all]"), line_of("Turn on the reinstall library flag"))
        << dump();
}

struct AccountBuildCase {
    std::string build;
    bool homes;  // the homes and /etc/kivouser.conf steps (and the network backup step) due
};

class UpdaterAccountSteps : public UpdaterMigration, public ::testing::WithParamInterface<AccountBuildCase> {};

// Build 770 still gets the homes rewritten, 771 no longer; both get the mail accounts.
TEST_P(UpdaterAccountSteps, HomesUpTo770MailAccountsUpTo775)
{
    appliance.passwd += "alice:x:1026:100::/home/alice:/bin/sh\n";
    appliance.shadow += "alice:*:10933:0:99999:7:::\n";
    from_build(GetParam().build);
    build();
    sb().write("/usr/kivo/etc/private/smbpasswd", "", 0600);
    sb().write(kConfigBackup, "config");
    run_built();
    const std::string passwd = sb().read("/etc/passwd");
    const bool rewritten = passwd.find("alice:x:1026:100::/var/services/homes/alice:/bin/sh\n") != std::string::npos;
    EXPECT_EQ(rewritten, GetParam().homes) << passwd;
    EXPECT_TRUE(passwd.starts_with("dovecot:x:143:143:")) << passwd;
    EXPECT_EQ(sb().exists(kMovedConfigBackup), GetParam().homes);
    EXPECT_EQ(sb().read_if("/etc/kivouser.conf").value_or("none"), GetParam().homes ? "alice:3:\n" : "none") << dump();
}

INSTANTIATE_TEST_SUITE_P(Builds, UpdaterAccountSteps,
                         ::testing::Values(AccountBuildCase{"770", true}, AccountBuildCase{"771", false}));

struct DatabaseCase {
    std::string build;
    bool started;
};

class UpdaterPhotoDatabase : public UpdaterMigration, public ::testing::WithParamInterface<DatabaseCase> {};

TEST_P(UpdaterPhotoDatabase, DatabaseStartedUpTo882)
{
    run_from_build(GetParam().build);
    const std::vector<std::vector<std::string>> calls = sb().tool_calls("/usr/kivo/etc/rc.d/S20pgsql.sh");
    if (GetParam().started) {
        EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{{"start"}}));
        EXPECT_TRUE(logged_containing(kPhotoIndexCommand)) << dump();
    } else {
        EXPECT_TRUE(calls.empty());
        EXPECT_FALSE(logged_containing(kPhotoIndexCommand)) << dump();
    }
}

// 400 makes no photo bit due but still drops and dumps the databases.
INSTANTIATE_TEST_SUITE_P(Builds, UpdaterPhotoDatabase,
                         ::testing::Values(DatabaseCase{"400", true}, DatabaseCase{"882", true},
                                           DatabaseCase{"883", false}));

TEST_F(UpdaterMigration, DatabaseThatDoesNotStartIsOnlyLogged)
{
    sb().fake_tool("/usr/kivo/etc/rc.d/S20pgsql.sh", FakeTool{ToolReply{"", "", 1}, {}, ""});
    run_from_build("800");
    EXPECT_TRUE(logged_around("updater: ", ": failed to start postgre database.")) << dump();
}

struct ThumbnailCase {
    std::string build;
    mode_t mode;
};

class UpdaterThumbnails : public UpdaterMigration, public ::testing::WithParamInterface<ThumbnailCase> {};

TEST_P(UpdaterThumbnails, OpenedUpTo702)
{
    from_build(GetParam().build);
    build();
    sb().mkdir("/var/services/photo/album/@eaDir", 0700);
    ASSERT_EQ(sb().mode("/var/services/photo/album/@eaDir"), 0700u);
    run_built();
    EXPECT_EQ(sb().mode("/var/services/photo/album/@eaDir"), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Builds, UpdaterThumbnails,
                         ::testing::Values(ThumbnailCase{"702", 0777}, ThumbnailCase{"703", 0700}));

TEST_F(UpdaterMigration, WithoutInitrdOnlyUnconditionalStepsRun)
{
    appliance.initrd = false;
    from_build("100");
    build();
    sb().mkdir("/tmpRoot");
    sb().write("/usr/kivo/etc/manutil.conf", "old");
    sb().write("/usr/kivo/etc/rc.atalk", "old");
    sb().write("/etc/crontab", "0 3 * * * root vacuumdb -a\n1 1 * * * root /bin/true\n");
    run_built();
    EXPECT_FALSE(sb().exists("/usr/kivo/etc/manutil.conf"));
    EXPECT_TRUE(sb().exists("/usr/kivo/etc/rc.atalk"));
    EXPECT_EQ(sb().read("/etc/crontab"), "1 1 * * * root /bin/true\n");
    EXPECT_TRUE(sb().tool_calls("/usr/kivo/etc/rc.d/S20pgsql.sh").empty());
}

TEST_F(UpdaterMigration, SavedConfigurationOfOldWriteableSystems)
{
    appliance.unique = package.unique = "morvale_powerpc_1hd";
    appliance.initrd = false;
    from_build("200");
    build();
    sb().mkdir("/tmpRoot");
    sb().write("/writeable/configs/smb.conf", "[global]\n");
    sb().write("/writeable/logs/messages", "boot\n");
    sb().write("/etc/rc", "old rc");
    run_built();
    EXPECT_EQ(sb().read("/volume1/s@vedconfig/smb.conf"), "[global]\n");
    EXPECT_EQ(sb().read("/volume1/s@vedconfig/messages"), "boot\n");
    EXPECT_FALSE(sb().exists("/etc/rc"));
}

}  // namespace
