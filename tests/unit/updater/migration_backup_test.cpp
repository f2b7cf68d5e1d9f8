// The backup and schedule steps: the rsync server files, the old USB backup becoming a local
// set with its schedule, the network sets' share lists and their configuration backups.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../accounts/accounts_fixture.h"
#include "run/run.h"
#include "sandbox_fixture.h"

namespace {

using SandboxedTest = storalis::test::SandboxFixture;

// Each path below is inside the sandbox; the steps read and write them there, never on the host.
constexpr const char *kInfo = "/etc/kivoinfo.conf";
constexpr const char *kRsyncdConf = "/etc/rsyncd.conf";
constexpr const char *kSecrets = "/etc/rsyncd.secrets";
constexpr const char *kLocal = "/etc/kivolocalbkp.conf";
constexpr const char *kNet = "/etc/kivonetbkp.conf";
constexpr const char *kCrontab = "/etc/crontab";
// The crontab starts as this header only, so every test can compare the whole file with the header
// plus the line it expects.
constexpr const char *kCronHeader = "SHELL=/bin/sh\n# m h dom mon dow user\tcommand\n";
// The old USB backup's keys as SetUp writes them; the first UsbBackup case and
// ExistingLocalSetsKeepTheUsbKeys reuse them, so the three stay in step.
constexpr const char *kUsbKeys =
    "hostname=\"nas\"\nusbbkpshares=\"docs,photo\"\nusbbkpid=\"20090102030405-1a2b\"\nusbbkpresult=\"done\"\n";

class BackupStepsTest : public SandboxedTest {
protected:
    // Every test starts from a crontab with mode 0600, an info file holding the USB keys and
    // defaults giving maxshares 4.
    void SetUp() override
    {
        SandboxedTest::SetUp();
        // A skipped sandbox has no files to write to, so setup stops here.
        if (IsSkipped()) {
            return;
        }
        sb().write("/etc.defaults/kivoinfo.conf", "maxshares=\"4\"\n");
        sb().write(kInfo, kUsbKeys);
        sb().write(kCrontab, kCronHeader, 0600);
    }

    // Runs one step in the sandbox.
    void Run(int (*step)())
    {
        // The step runs inside the sandbox; a failed run prints its whole result through the
        // stream operator.
        const storalis::test::RunResult run = sb().call([step] { return step(); });
        EXPECT_TRUE(run.ok()) << run;
    }

    // lstat is used so that a link is reported as the link itself; a failing lstat fails the test
    // and the zeroed struct is returned.
    struct stat Stat(const char *path) const
    {
        struct stat st {};
        EXPECT_EQ(lstat(sb().host_path(path).c_str(), &st), 0) << path;
        return st;
    }
};

// One before/after pair for a file, and the name under which the test case is reported.
struct ConfCase {
    std::string name;
    std::string before;
    std::string after;
};

class RsyncdConf : public BackupStepsTest, public ::testing::WithParamInterface<ConfCase> {};

TEST_P(RsyncdConf, NoChrootAfterLockFileAndPrivateSecrets)
{
    // The file starts at 0600 so the test can see the step set the mode to 0644.
    sb().write(kRsyncdConf, GetParam().before, 0600);
    // Secrets start at 0644 so the test can see them tightened to 0640, owner 0, group 25.
    sb().write(kSecrets, "root:x|YQ==\n", 0644);
    Run(UpdateRsyncdConf);
    EXPECT_EQ(sb().read(kRsyncdConf), GetParam().after);
    EXPECT_EQ(sb().mode(kRsyncdConf), 0644u);
    const struct stat st = Stat(kSecrets);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 25u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RsyncdConf,
    ::testing::Values(
        ConfCase{"inserted", "uid = root\nlock file = /var/run/rsyncd.lock\n[NetBackup]\n",
                 "uid = root\nlock file = /var/run/rsyncd.lock\nuse chroot = no\n[NetBackup]\n"},
        ConfCase{"present", "use chroot = no\nlock file = /x\n", "use chroot = no\nlock file = /x\n"},
        ConfCase{"no_lock_file", "uid = root\n", "uid = root\n"}),
    [](const auto &param) { return param.param.name; });

TEST_F(BackupStepsTest, SecretsBecomeBase64AndStayPrivate)
{
    // Not Base64 (length), and too long for the encoder.
    const std::string longSecret(1601, 'p');
    // The step drops blank lines and lines without a bar, and trims the spaces around a line. A
    // value whose length is a multiple of four is kept. Any other value is encoded in full, bars
    // included, as "a|b" in rsync's line shows.
    sb().write(kSecrets,
               "root:hash1|cGFzcw==\n"
               "  admin:hash2|plain  \n"
               "no bar here\n"
               "\n"
               "rsync:hash3|a|b\n"
               "odd:hash4|abc\n"
               "big:hash5|" + longSecret + "\n",
               0644);
    Run(CheckAndUpdateRsyncdSecrets);
    EXPECT_EQ(sb().read(kSecrets), "root:hash1|cGFzcw==\n"
                                   "admin:hash2|cGxhaW4=\n"
                                   "rsync:hash3|YXxi\n"
                                   "odd:hash4|YWJj\n"
                                   "big:hash5|" + longSecret + "\n");
    const struct stat st = Stat(kSecrets);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_gid, 25u);
    // The step writes through a temporary file, which must not be left behind.
    EXPECT_FALSE(sb().exists("/etc/rsyncd.secrets.tmp"));
    // No value, plain or encoded, may reach the log; only the account name is logged on failure.
    for (const char *secret : {"plain", "cGxhaW4", "pppp", "cGFzcw"}) {
        EXPECT_FALSE(logged_containing(secret)) << all_messages();
    }
    EXPECT_TRUE(logged_containing("SzBase64EncodeOneLine() failed! account=[big:hash5]")) << all_messages();
}

TEST_F(BackupStepsTest, MissingSecretsFileIsLoggedAndNotCreated)
{
    // With no secrets file, the step logs the open failure with errno 2 and still returns success.
    Run(CheckAndUpdateRsyncdSecrets);
    EXPECT_FALSE(sb().exists(kSecrets));
    EXPECT_FALSE(sb().exists("/etc/rsyncd.secrets.tmp"));
    EXPECT_TRUE(logged_containing("updater (CheckAndUpdateRsyncdSecrets):")) << all_messages();
    EXPECT_TRUE(logged_containing("fail to open [/etc/rsyncd.secrets]! errno=2/")) << all_messages();
}

// The old schedule's fields (minute 15, hour 2, days 1 and 3) must survive into the new line; only
// the command changes.
constexpr const char *kOldUsbLine = "15\t2\t*\t*\t1,3\troot\t/usr/kivo/bin/kivousbbkp\n";
constexpr const char *kNewUsbLine = "15\t2\t*\t*\t1,3\troot\t/usr/kivo/bin/kivolocalbkp -a \"MyBackupSet\"\n";

struct UsbCase {
    std::string name;
    std::string info;      // /etc/kivoinfo.conf before
    // An empty line adds nothing to the crontab, so the case checks that no schedule is made up.
    std::string cronLine;  // the old backup's line, "" for none
    std::string set;       // the keys of [MyBackupSet] expected
    std::string infoAfter;
    std::string crontabAfter;
};

class UsbBackup : public BackupStepsTest, public ::testing::WithParamInterface<UsbCase> {};

TEST_P(UsbBackup, BecomesMyBackupSet)
{
    const UsbCase &c = GetParam();
    accounts_test::AccountFiles files;
    files.info = c.info;
    files.info_defaults = "maxshares=\"4\"\n";
    files.smb_conf += "[public]\n\tpath=\"/volume1/public\"\n"
                      "[usbshare1]\n\tpath=\"/volumeUSB1/usbshare\"\n"
                      "[docs]\n\tpath=\"/volume1/docs\"\n";
    // The share list comes from smb.conf; usbshare1 lies on /volumeUSB1 and is left out when no
    // shares are listed.
    accounts_test::write_account_files(sb(), files);
    sb().write(kCrontab, kCronHeader + c.cronLine, 0600);
    Run(ConvertUSBBackup);
    // The local set file did not exist before, so the step writes it from an empty start, leading
    // newline included.
    EXPECT_EQ(sb().read(kLocal), "\n[MyBackupSet]\n" + c.set);
    EXPECT_EQ(sb().read(kInfo), c.infoAfter);
    EXPECT_EQ(sb().read(kCrontab), kCronHeader + c.crontabAfter);
}

// The set as the backup library writes it (its own key order).
std::string SetKeys(const std::string &shares, const std::string &id, const std::string &time,
                    const std::string &result)
{
    // The key order here is the library's, not the order the step sets them, so a change in the
    // library's writer changes every expected set.
    return "\tincrbkp=\"0\"\n\tlast_bkp_time=\"" + time + "\"\n\tdest_id=\"" + id + "\"\n\tlast_bkp_result=\"" +
           result + "\"\n\tdest_type=\"usbbkp\"\n\tbkp_shares=\"" + shares +
           "\"\n\tbkp_apps=\"\"\n\tdest_share=\"usbbackup\"\n";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, UsbBackup,
    ::testing::Values(
        UsbCase{"listed_shares_and_schedule", kUsbKeys, kOldUsbLine,
                SetKeys("docs,photo", "20090102030405-1a2b", "2009/01/02 03:04", "done"), "hostname=\"nas\"\n",
                kNewUsbLine},
        UsbCase{"ordinary_shares_when_none_listed",
                "usbbkpshares=\"\"\nusbbkpid=\"\"\nusbbkpresult=\"\"\nhostname=\"nas\"\n", "",
                SetKeys("docs,public", "", "", ""), "hostname=\"nas\"\n", ""},
        UsbCase{"short_id_and_only_key_lines_removed",
                "note=\"usbbkpid was here\"\nusbbkpid=\"2010\"\nusbbkpshares=\"docs\"\n", kOldUsbLine,
                SetKeys("docs", "2010", "2010/00/00 00:00", ""), "note=\"usbbkpid was here\"\n", kNewUsbLine}),
    [](const auto &param) { return param.param.name; });

TEST_F(BackupStepsTest, ExistingLocalSetsKeepTheUsbKeys)
{
    // A local set file that already exists makes the step do nothing: info, set file and crontab
    // stay as they were.
    sb().write(kLocal, "[other]\n\tincrbkp=\"1\"\n");
    sb().write(kCrontab, std::string(kCronHeader) + kOldUsbLine, 0600);
    Run(ConvertUSBBackup);
    EXPECT_EQ(sb().read(kInfo), kUsbKeys);
    EXPECT_EQ(sb().read(kLocal), "[other]\n\tincrbkp=\"1\"\n");
    EXPECT_EQ(sb().read(kCrontab), std::string(kCronHeader) + kOldUsbLine);
}

// A network set as the backup library writes it back, its shares being the set's own name.
std::string NetSet(const std::string &name, const std::string &ip)
{
    // Every key is written back, so music's "old" share list is replaced by its name and each set
    // gains the defaults.
    return "[" + name + "]\n\tincrbkp=\"0\"\n\tlast_bkp_time=\"\"\n\tserver_type=\"1\"\n\tssh=\"0\"\n\tbkp_ip=\"" + ip +
           "\"\n\tlast_bkp_status=\"-1\"\n\tserver_pass2=\"\"\n\tbkp_module=\"\"\n\tbkp_shares=\"" + name +
           "\"\n\tbkp_apps=\"\"\n\tbkp_server=\"\"\n\tblockbkp=\"0\"\n\tbkp_auth_user=\"\"\n\tserver_pass=\"\"\n";
}

TEST_F(BackupStepsTest, NetworkSetsGainTheirShareAndConfigBackupsMoveToApp)
{
    // A set is a directory of the same name under /var/services/NetBackup; the odd name holds a
    // space and a semicolon.
    sb().write(kNet, "[docs]\n\tbkp_ip=\"10.0.0.2\"\n[music]\n\tbkp_ip=\"10.0.0.3\"\n\tbkp_shares=\"old\"\n");
    const std::string odd = "/var/services/NetBackup/a b;touch x";
    sb().write("/var/services/NetBackup/docs/configbackup.dss", "docs backup");
    sb().write(odd + "/configbackup.dss", "odd backup");
    // An @app that exists already keeps its mode 0700; docs has none, and gets one with mode 0777.
    sb().mkdir(odd + "/@app", 0700);
    sb().mkdir("/var/services/NetBackup/music");
    Run(ConvertNetBackupSets);
    EXPECT_EQ(sb().read(kNet), NetSet("docs", "10.0.0.2") + NetSet("music", "10.0.0.3"));
    EXPECT_EQ(sb().read("/var/services/NetBackup/docs/@app/configbackup.dss"), "docs backup");
    EXPECT_FALSE(sb().exists("/var/services/NetBackup/docs/configbackup.dss"));
    EXPECT_EQ(sb().mode("/var/services/NetBackup/docs/@app"), 0777u);
    EXPECT_EQ(sb().read(odd + "/@app/configbackup.dss"), "odd backup");
    EXPECT_EQ(sb().mode(odd + "/@app"), 0700u);
    // No /x may appear from the odd name's "touch x", so the path must reach the move as one
    // argument.
    EXPECT_FALSE(sb().exists("/x"));
    // music has no configuration backup, so it gets no @app directory.
    EXPECT_FALSE(sb().exists("/var/services/NetBackup/music/@app"));
}

// The steps at the edges of their gates, run through the pre-flash table.
struct GateCase {
    int build;
    // Whether each of the four steps is expected to change its file at this build.
    bool rsyncdConf, secrets, usb, net;
};

class BackupGates : public BackupStepsTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(BackupGates, DueStepsChangeTheirFilesOnly)
{
    const GateCase &c = GetParam();
    // No "use chroot" line yet and a lock file line, so the rsyncd step, when due, must change the
    // file.
    const std::string conf = "lock file = /x\n";
    const std::string secrets = "root:h|plain\n";
    const std::string net = "[docs]\n\tbkp_ip=\"10.0.0.2\"\n";
    sb().write(kRsyncdConf, conf, 0600);
    // "plain" is not Base64-length, so the secrets step, when due, must rewrite this line.
    sb().write(kSecrets, secrets, 0600);
    sb().write(kNet, net);
    const int build = c.build;
    // Only the four backup flags are copied from the full table; every other step stays off, so
    // its files cannot disturb the check.
    const storalis::test::RunResult run = sb().call([build] {
        UPDT_DUE_FLAGS due{};
        UPDTSetDueFlags(&due, build, 0, 0);
        UPDT_DUE_FLAGS mine{};
        mine.rsyncdConf = due.rsyncdConf;
        mine.rsyncdSecrets = due.rsyncdSecrets;
        mine.usbBackup = due.usbBackup;
        mine.netBackup = due.netBackup;
        UPDTDriverState()->due = mine;
        return UPDTRunPreFlashSteps();
    });
    EXPECT_TRUE(run.ok()) << run;
    EXPECT_EQ(sb().read(kRsyncdConf) != conf, c.rsyncdConf);
    EXPECT_EQ(sb().read(kSecrets) != secrets, c.secrets);
    // No local set file exists before the run, so its presence shows that the USB step ran.
    EXPECT_EQ(sb().exists(kLocal), c.usb);
    EXPECT_EQ(sb().read(kNet) != net, c.net);
}

INSTANTIATE_TEST_SUITE_P(Builds, BackupGates,
                         ::testing::Values(GateCase{483, true, true, true, true},
                                           GateCase{484, false, true, true, true},
                                           GateCase{552, false, true, true, true},
                                           GateCase{553, false, false, true, true},
                                           GateCase{681, false, false, true, true},
                                           GateCase{682, false, false, false, true},
                                           GateCase{770, false, false, false, true},
                                           GateCase{771, false, false, false, false}));

}  // namespace
