// The backup, schedule and database migrations in a whole run: an appliance of build 420 with
// its rsync server files, the old USB backup, a network set with a configuration backup and the
// photo database is updated by the real updater.
#include "updater_scenario.h"

namespace {

using namespace updater_scenario;

using Calls = std::vector<std::vector<std::string>>;

// The crontab's first line, written before the run and expected unchanged at the top of the
// rewritten crontab.
constexpr const char *kCronHeader = "SHELL=/bin/sh\n";

class UpdaterBackupMigration : public UpdaterScenario {
public:
    // Must run before run(). It sets builds 420 and 950 and old kivoinfo keys including the three
    // usbbkp ones, then builds. It writes the old rsync, crontab and network backup files with
    // their modes, and fakes su, pg_dump and kivoindex.
    void old_appliance()
    {
        appliance.release.buildnumber = "420";
        package.release.buildnumber = "950";
        appliance.info = {{"eth0_mtu", "1500"},       {"defaultfs", "ext3"},
                          {"ftplowport", "55536"},    {"ftphighport", "55600"},
                          {"usbbkpshares", "docs"},   {"usbbkpid", "20090102030405-77"},
                          {"usbbkpresult", "success"}};
        appliance.defaults_info = {{"maxshares", "8"}};
        build();
        sb().write("/etc/rsyncd.conf", "uid = root\nlock file = /var/run/rsyncd.lock\n", 0600);
        sb().write("/etc/rsyncd.secrets", "root:hash|plain\n", 0644);
        sb().write("/etc/crontab", std::string(kCronHeader) + "0\t4\t*\t*\t0\troot\t/usr/kivo/bin/kivousbbkp\n",
                   0600);
        sb().write("/etc/kivonetbkp.conf", "[docs]\n\tbkp_ip=\"10.0.0.2\"\n");
        sb().write("/var/services/NetBackup/docs/configbackup.dss", "config");
        sb().fake_tool("/bin/su");
        // pg_dump prints "-- dump\n", which the run must store as photo.sql.
        sb().fake_tool("/usr/kivo/pgsql/bin/pg_dump", tool_answer("-- dump\n"));
        sb().fake_tool("/usr/kivo/bin/kivoindex");
    }
};

TEST_F(UpdaterBackupMigration, BackupSettingsAndDatabasesReachTheNewForm)
{
    old_appliance();
    run();
    ASSERT_EQ(result.status, 0) << dump();

    EXPECT_EQ(sb().read("/etc/rsyncd.conf"), "uid = root\nlock file = /var/run/rsyncd.lock\nuse chroot = no\n");
    // The part after "|" is rewritten while the hash before it stays, and the mode goes from 0644
    // to 0640.
    EXPECT_EQ(sb().read("/etc/rsyncd.secrets"), "root:hash|cGxhaW4=\n");
    EXPECT_EQ(sb().mode("/etc/rsyncd.secrets"), 0640u);

    const std::string local = sb().read("/etc/kivolocalbkp.conf");
    EXPECT_NE(local.find("[MyBackupSet]\n"), std::string::npos) << local;
    EXPECT_NE(local.find("\tbkp_shares=\"docs\"\n"), std::string::npos) << local;
    // The time is taken from usbbkpid "20090102030405-77": its first twelve digits give
    // "2009/01/02 03:04".
    EXPECT_NE(local.find("\tlast_bkp_time=\"2009/01/02 03:04\"\n"), std::string::npos) << local;
    // No usbbkp key may remain in kivoinfo.conf once the set has moved to kivolocalbkp.conf.
    EXPECT_EQ(sb().read("/etc/kivoinfo.conf").find("usbbkp"), std::string::npos) << sb().read("/etc/kivoinfo.conf");
    // The weekly kivousbbkp job keeps its schedule but now runs kivolocalbkp for the new set.
    EXPECT_EQ(sb().read("/etc/crontab"),
              std::string(kCronHeader) + "0\t4\t*\t*\t0\troot\t/usr/kivo/bin/kivolocalbkp -a \"MyBackupSet\"\n");

    EXPECT_NE(sb().read("/etc/kivonetbkp.conf").find("\tbkp_shares=\"docs\"\n"), std::string::npos);
    // The configuration backup moves into the set's @app directory.
    EXPECT_EQ(sb().read("/var/services/NetBackup/docs/@app/configbackup.dss"), "config");

    // The fakes count the database work: five su calls, four dumps, and a single kivoindex -R all.
    EXPECT_EQ(sb().tool_calls("/bin/su").size(), 5u);
    EXPECT_EQ(sb().tool_calls("/usr/kivo/pgsql/bin/pg_dump").size(), 4u);
    EXPECT_EQ(sb().read("/volume1/.@pgsql_upgrade/photo.sql"), "-- dump\n");
    EXPECT_EQ(sb().tool_calls("/usr/kivo/bin/kivoindex"), (Calls{{"-R", "all"}}));
}

}  // namespace
