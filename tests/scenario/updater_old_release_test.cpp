// A whole update from an old release: an appliance of build 100, with its accounts, shares,
// backup sets, crontab, bonding, FTP settings and photo database in that release's form, is
// updated by the real updater; every migrated file must then hold the new release's text.
// Build 100 makes every conversion due except the two that no such build can need: the photo
// table changes of builds 401 to 481 and the FIS directory repair of one junior build.
#include <sstream>

#include "updater_scenario.h"

namespace {

using namespace updater_scenario;

using Calls = std::vector<std::vector<std::string>>;

constexpr const char *kScripts = "/etc/sysconfig/network-scripts/";
constexpr const char *kSmbPasswd = "/usr/kivo/etc/private/smbpasswd";
constexpr const char *kNoPassword = "NO PASSWORDXXXXXXXXXXXXXXXXXXXXX";
constexpr const char *kEthBonded = "BOOTPROTO=none\nONBOOT=yes\nUSERCTL=no\nMASTER=bond0\nSLAVE=yes\n";

// Files of the old release that the new one no longer has.
constexpr const char *kRetiredFiles[] = {"/usr/kivo/etc/rc.atalk",     "/usr/kivo/etc/papd.conf",
                                         "/etc/profile",               "/usr/kivo/etc/rc.d/S78JumboFrame.sh",
                                         "/usr/kivo/etc/manutil.conf", "/usr/kivo/etc/php.ini",
                                         "/etc/rc",                    "/etc/fstab"};

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Expected against actual, line by line: "-" what only the golden text has, "+" what only the
// file has, at the first line where they part.
std::string line_diff(const std::string &expected, const std::string &actual)
{
    const std::vector<std::string> want = lines_of(expected);
    const std::vector<std::string> got = lines_of(actual);
    std::string out;
    for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string *w = i < want.size() ? &want[i] : nullptr;
        const std::string *g = i < got.size() ? &got[i] : nullptr;
        if (w != nullptr && g != nullptr && *w == *g) {
            out += "  " + *w + "\n";
            continue;
        }
        if (w != nullptr) {
            out += "- " + *w + "\n";
        }
        if (g != nullptr) {
            out += "+ " + *g + "\n";
        }
    }
    if (expected.ends_with('\n') != actual.ends_with('\n')) {
        out += "(the two differ in the final newline)\n";
    }
    return out;
}

// The day count of a shadow line's last change and the hex seconds of an smbpasswd line's LCT
// are the day and time of the run, so they are compared as a placeholder.
std::string without_times(const std::string &path, const std::string &text)
{
    if (path != "/etc/shadow" && path != kSmbPasswd) {
        return text;
    }
    std::string out;
    for (std::string line : lines_of(text)) {
        if (path == "/etc/shadow") {
            const size_t first = line.find(':');
            const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
            const size_t third = second == std::string::npos ? second : line.find(':', second + 1);
            if (third != std::string::npos) {
                line.replace(second + 1, third - second - 1, "<day>");
            }
        } else if (path == kSmbPasswd) {
            const size_t lct = line.find(":LCT-");
            const size_t end = lct == std::string::npos ? lct : line.find(':', lct + 5);
            if (end != std::string::npos) {
                line.replace(lct + 5, end - lct - 5, "<time>");
            }
        }
        out += line + "\n";
    }
    return out;
}

// What the new release expects in every file the migration writes.
const std::map<std::string, std::string> kGolden = {
    // FTP (with its anonymous account) and mail service accounts go first; homes move under
    // /var/services/homes except for the guest (uid 1025), which has none.
    {"/etc/passwd",
     "dovecot:x:143:143:Dovecot User:/nonexist:/sbin/nologin\n"
     "postfix:x:125:125:Postfix User:/nonexist:/sbin/nologin\n"
     "ftp:x:21:21:Anonymous FTP User:/nonexist:/sbin/nologin\n"
     "anonymous:x:21:21:Anonymous FTP User:/nonexist:/sbin/nologin\n"
     "root:x:0:0:root:/root:/bin/sh\n"
     "admin:x:1024:100:System default user:/var/services/homes/admin:/bin/sh\n"
     "guest:x:1025:100:Guest:/nonexist:/bin/sh\n"
     "alice:x:1026:100:Alice:/var/services/homes/alice:/bin/sh\n"},
    {"/etc/shadow",
     "dovecot:*:<day>:0:99999:7:::\n"
     "postfix:*:<day>:0:99999:7:::\n"
     "ftp:*:<day>:0:99999:7:::\n"
     "anonymous:*:<day>:0:99999:7:::\n"
     "root:*:<day>:0:99999:7:::\n"
     "admin:*:<day>:0:99999:7:::\n"
     "guest:*:<day>:0:99999:7:::\n"
     "alice:*:<day>:0:99999:7:::\n"},
    {"/etc/group",
     "dovecot:x:143:dovecot\n"
     "maildrop:x:126:\n"
     "postfix:x:125:postfix\n"
     "ftp:x:21:nobody,ftp,nobody\n"
     "root:x:0:\n"
     "users:x:100:admin,guest,alice\n"
     "administrators:x:101:admin\n"
     "smmsp:x:25:smmsp,admin,nobody\n"},
    {"/etc/group_desc", "users:All users\n"},
    {kSmbPasswd,
     "admin:1024:NO PASSWORDXXXXXXXXXXXXXXXXXXXXX:NO PASSWORDXXXXXXXXXXXXXXXXXXXXX:[U          ]:LCT-<time>:\n"
     "alice:1026:NO PASSWORDXXXXXXXXXXXXXXXXXXXXX:NO PASSWORDXXXXXXXXXXXXXXXXXXXXX:[U          ]:LCT-<time>:\n"},
    // Only users above the guest; downloads on gives privilege 11.
    {"/etc/kivouser.conf", "alice:11:alice@example.com\n"},
    {"/usr/kivo/etc/smb.conf",
     "[global]\n\tworkgroup=\"WORKGROUP\"\n"
     "[docs]\n\tpath=/volume1/docs\n\tftp disable list=yes\n\tftp disable modify=yes\n\tftp disable download=yes\n"
     "[public]\n\tpath=/volume1/public\n"},
    // 9000 became 8000 and moved to eth0_mtu, then to bond0_mtu; the port range holds 128
    // ports; code pages by name; the USB backup keys, ftpipautodeny and eventtest are gone.
    {"/etc/kivoinfo.conf",
     "unique=\"kivotech_ixp420_1hd\"\n"
     "maxshares=\"8\"\n"
     "eth0_mtu=\"8000\"\n"
     "defaultfs=\"ext3\"\n"
     "ftplowport=\"55536\"\n"
     "ftphighport=\"55663\"\n"
     "codepage=\"jpn\"\n"
     "codepage_mediaservice=\"enu\"\n"
     "download_enabled=\"yes\"\n"
     "bond0_mtu=\"8000\"\n"
     "autoblock_attempts=\"5\"\n"
     "autoblock_attempt_min=\"10\"\n"},
    {"/etc/crontab", "SHELL=/bin/sh\n0\t4\t*\t*\t0\troot\t/usr/kivo/bin/kivolocalbkp -a \"MyBackupSet\"\n"},
    {"/etc/rsyncd.conf", "uid = root\nlock file = /var/run/rsyncd.lock\nuse chroot = no\n"},
    {"/etc/rsyncd.secrets", "root:hash|cGxhaW4=\n"},
    // A new file gets a line feed before its first section.
    {"/etc/kivolocalbkp.conf",
     "\n[MyBackupSet]\n"
     "\tincrbkp=\"0\"\n"
     "\tlast_bkp_time=\"2009/01/02 03:04\"\n"
     "\tdest_id=\"20090102030405-77\"\n"
     "\tlast_bkp_result=\"success\"\n"
     "\tdest_type=\"usbbkp\"\n"
     "\tbkp_shares=\"docs\"\n"
     "\tbkp_apps=\"\"\n"
     "\tdest_share=\"usbbackup\"\n"},
    {"/etc/kivonetbkp.conf",
     "[docs]\n"
     "\tincrbkp=\"0\"\n"
     "\tlast_bkp_time=\"\"\n"
     "\tserver_type=\"1\"\n"
     "\tssh=\"0\"\n"
     "\tbkp_ip=\"10.0.0.2\"\n"
     "\tlast_bkp_status=\"-1\"\n"
     "\tserver_pass2=\"\"\n"
     "\tbkp_module=\"\"\n"
     "\tbkp_shares=\"docs\"\n"
     "\tbkp_apps=\"\"\n"
     "\tbkp_server=\"\"\n"
     "\tblockbkp=\"0\"\n"
     "\tbkp_auth_user=\"\"\n"
     "\tserver_pass=\"\"\n"},
    {"/var/services/NetBackup/docs/@app/configbackup.dss", "config"},
    {"/etc/hosts.deny", "sshd: trusted.example.com\n"},
    // bond0 keeps its ports and address in active-backup.
    {"/etc/sysconfig/network-scripts/ifcfg-bond0",
     "DEVICE=bond0\nBOOTPROTO=static\nIPADDR=10.0.0.2\nNETMASK=255.255.255.0\nONBOOT=yes\n"
     "BONDING_OPTS=\"mode=active-backup use_carrier=0 miimon=100 updelay=100 primary=eth0\"\nUSERCTL=no\n"},
    {"/etc/sysconfig/network-scripts/ifcfg-eth0",
     "DEVICE=eth0\nBOOTPROTO=none\nONBOOT=yes\nSLAVE=yes\nMASTER=bond0\nUSERCTL=no\n"},
    {"/etc/sysconfig/network-scripts/ifcfg-eth1",
     "DEVICE=eth1\nBOOTPROTO=none\nONBOOT=yes\nSLAVE=yes\nMASTER=bond0\nUSERCTL=no\n"},
    {"/volume1/s@vedconfig/network.conf", "saved config\n"},
    {"/volume1/s@vedconfig/messages", "saved log\n"},
    {"/volume1/.@pgsql_upgrade/photo.sql", "-- dump\n"},
};

class UpdaterOldRelease : public UpdaterScenario {
public:
    void old_appliance()
    {
        // A platform that kept its configuration under /writeable, so its saving is due too.
        appliance.unique = "kivotech_ixp420_1hd";
        package.unique = "kivotech_ixp420_1hd";
        appliance.release.buildnumber = "100";
        package.release.buildnumber = "950";
        appliance.info = {{"eth0_mtu", "1500"},
                          {"defaultfs", "ext3"},
                          {"MTUValue", "9000"},
                          {"ftplowport", "55536"},
                          {"ftphighport", "55899"},
                          {"codepage", "932"},
                          {"codepage_mediaservice", "1252"},
                          {"codepage_apple", "10000"},
                          {"ftpipautodeny", "yes"},
                          {"download_enabled", "yes"},
                          {"usbbkpshares", "docs"},
                          {"usbbkpid", "20090102030405-77"},
                          {"usbbkpresult", "success"},
                          {"eventtest", "yes"}};
        appliance.defaults_info = {{"maxshares", "8"}};
        appliance.passwd = "root:x:0:0:root:/root:/bin/sh\n"
                           "admin:x:1024:100:System default user:/home/admin:/bin/sh\n"
                           "guest:x:1025:100:Guest:/nonexist:/bin/sh\n"
                           "alice:x:1026:100:Alice:/home/alice:/bin/sh\n";
        appliance.shadow = "root:*:10933:0:99999:7:::\n"
                           "admin:*:10933:0:99999:7:::\n"
                           "guest:*:10933:0:99999:7:::\n"
                           "alice:*:10933:0:99999:7:::\n";
        appliance.group = "root:x:0:\n"
                          "users:x:100:admin,guest,alice\n"
                          "administrators:x:101:admin\n"
                          "smmsp:x:25:smmsp,nobody\n";
        flash.state_extra.push_back("net bond0 flags=up,broadcast,running,master,multicast mtu=1500 addr=10.0.0.2 "
                                    "netmask=255.255.255.0");
        flash.state_extra.push_back("net eth0 flags=up,broadcast,running,slave,multicast mtu=1500");
        flash.state_extra.push_back("net eth1 flags=up,broadcast,running,slave,multicast mtu=1500");
        build();

        const std::string smbUser = std::string(kNoPassword) + ":" + kNoPassword + ":[U          ]:LCT-5F000000:\n";
        sb().write(kSmbPasswd, "admin:1024:" + smbUser + "alice:1026:" + smbUser, 0600);
        sb().write("/etc/group_desc", "users:All users\n");
        sb().write("/etc/mail", "alice=\"alice@example.com\"\n");
        sb().write("/usr/kivo/etc/smb.conf", "[global]\n\tworkgroup=\"WORKGROUP\"\n"
                                             "[docs]\n\tpath=/volume1/docs\n\tftp write only=yes\n"
                                             "[public]\n\tpath=/volume1/public\n\tftp write only = no\n");
        sb().write("/etc/hosts.deny", "ftpd: 192.168.1.30\nsshd: trusted.example.com\n");

        sb().write("/proc/net/dev", kNetDev);
        sb().write("/sys/class/net/bond0/bonding/slaves", "eth0 eth1\n");
        sb().write("/sys/class/net/bond0/bonding/mode", "balance-alb 6\n");
        sb().write(std::string(kScripts) + "ifcfg-bond0",
                   "DEVICE=bond0\nBOOTPROTO=static\nIPADDR=10.0.0.2\nNETMASK=255.255.255.0\nONBOOT=yes\n"
                   "USERCTL=no\nBONDING_OPTS=\"mode=balance-alb use_carrier=0 miimon=100 updelay=100\"\n");
        sb().write(std::string(kScripts) + "ifcfg-eth0", "DEVICE=eth0\n" + std::string(kEthBonded));
        sb().write(std::string(kScripts) + "ifcfg-eth1", "DEVICE=eth1\n" + std::string(kEthBonded));

        sb().write("/etc/rsyncd.conf", "uid = root\nlock file = /var/run/rsyncd.lock\n", 0600);
        sb().write("/etc/rsyncd.secrets", "root:hash|plain\n", 0644);
        sb().write("/etc/crontab", "SHELL=/bin/sh\n"
                                   "0\t4\t*\t*\t0\troot\t/usr/kivo/bin/kivousbbkp\n"
                                   "0\t3\t*\t*\t*\troot\t/usr/kivo/pgsql/bin/vacuumdb -a\n"
                                   "0\t2\t*\t*\t*\troot\t/bin/rm -f /var/log/*.html\n",
                   0600);
        sb().write("/etc/kivonetbkp.conf", "[docs]\n\tbkp_ip=\"10.0.0.2\"\n");
        sb().write("/var/services/NetBackup/docs/configbackup.dss", "config");
        sb().mkdir("/var/services/photo/2009/@eaDir");

        for (const char *path : kRetiredFiles) {
            sb().write(path, "old\n");
        }
        sb().write("/writeable/configs/network.conf", "saved config\n");
        sb().write("/writeable/logs/messages", "saved log\n");
        sb().write("/var/packages/SqueezeCenter/target/MySQL/errmsg.sys", "old\n");
        sb().write("/var/packages/SqueezeCenter/target/MySQL/errmsg.txt", "old\n");

        sb().fake_tool("/etc/rc.network");
        sb().fake_tool("/bin/pidof", tool_answer("412\n"));
        sb().fake_tool("/bin/kill");
        sb().fake_tool("/bin/su");
        sb().fake_tool("/usr/kivo/pgsql/bin/pg_dump", tool_answer("-- dump\n"));
        sb().fake_tool("/usr/kivo/bin/kivoindex");
    }

    std::string link_of(const std::string &path) const
    {
        std::error_code error;
        return std::filesystem::read_symlink(sb_->host_path(path), error).string();
    }

    std::string actual(const std::string &path) const
    {
        return without_times(path, sb_->read_if(path).value_or("<missing>"));
    }
};

TEST_F(UpdaterOldRelease, EveryMigratedFileHoldsTheNewReleasesText)
{
    old_appliance();
    run();
    ASSERT_EQ(result.status, 0) << dump();

    for (const auto &[path, expected] : kGolden) {
        const std::string got = actual(path);
        EXPECT_EQ(got, expected) << path << " (- expected, + actual):\n" << line_diff(expected, got);
    }
    for (const char *path : kRetiredFiles) {
        EXPECT_FALSE(sb().exists(path)) << path;
    }
    EXPECT_EQ(sb().mode("/etc/kivouser.conf"), 0644u);
    EXPECT_EQ(sb().mode("/etc/rsyncd.secrets"), 0640u);
    EXPECT_EQ(sb().mode("/var/services/photo/2009/@eaDir"), 0777u);
    // The FTP block list moved to the auto-block list: one record, time and address.
    const std::string blocked = sb().read("/etc/kivoIPs.deny");
    ASSERT_EQ(blocked.size(), 8u);
    EXPECT_EQ(blocked.substr(4), std::string("\xC0\xA8\x01\x1E", 4));
    // SqueezeCenter's message files now follow the system's.
    EXPECT_EQ(link_of("/var/packages/SqueezeCenter/target/MySQL/errmsg.sys"),
              "/usr/kivo/mysql/share/mysql/english/errmsg.sys");
    EXPECT_EQ(link_of("/var/packages/SqueezeCenter/target/MySQL/errmsg.txt"),
              "/usr/kivo/mysql/share/mysql/errmsg.txt");

    // Build 100 predates the photo tables' changes: the media database is dropped, the four
    // databases dumped and the index rebuilt.
    EXPECT_EQ(sb().tool_calls("/bin/su").size(), 1u);
    EXPECT_EQ(sb().tool_calls("/usr/kivo/pgsql/bin/pg_dump").size(), 4u);
    EXPECT_EQ(sb().tool_calls("/usr/kivo/bin/kivoindex"), (Calls{{"-R", "all"}}));
    EXPECT_EQ(sb().tool_calls("/etc/rc.network"), (Calls{{"stop"}, {"start"}}));

    // The update log holds the run's own lines; the steps show in the progress records.
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"Start of the update...",
                                                     "Upgrade from version 2.3.GM.100 to version 2.3.GM.950",
                                                     "Congratulation!! The update has been completed!!"}));
    const std::vector<std::string> records = progress();
    EXPECT_NE(std::find(records.begin(), records.end(), "C:0"), records.end()) << dump();
    EXPECT_EQ(last_progress(), "R:0");
}

// The same appliance with a system account that cannot be added: the configuration update
// fails, the flash images are restored and the run ends with 17.
TEST_F(UpdaterOldRelease, AFailedConfigurationUpdateRollsTheFlashBack)
{
    old_appliance();
    sb().remove("/etc/shadow");
    sb().mkdir("/etc/shadow");
    std::map<std::string, std::string> before;
    for (int mtd = 0; mtd < 8; ++mtd) {
        const std::string device = "/dev/mtd" + std::to_string(mtd);
        before[device] = sb().read(device);
    }
    run();
    EXPECT_EQ(result.status, 17) << dump();
    EXPECT_TRUE(logged_around("updater (", ") Failed to add ftp user/group.")) << dump();
    EXPECT_EQ(log_lines().back(), "Failed to accomplish the update! (errno = 17)") << dump();
    // The new images were written before the configuration update, and then restored.
    EXPECT_TRUE(journal_mentions("mtd-erase")) << dump();
    for (const auto &[device, contents] : before) {
        EXPECT_TRUE(sb().read(device) == contents) << device;
    }
}

}  // namespace
