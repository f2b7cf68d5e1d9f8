// The account migrations in a whole run: an appliance of an old release with every account step
// due (the FTP system accounts with a user ftp of its own people made, the homes,
// /etc/kivouser.conf, the mail services' accounts, the administrator in smmsp) is updated by the
// real updater, and its account files then hold what the new release expects.
#include "updater_scenario.h"

namespace {

using namespace updater_scenario;

constexpr const char *kPasswd = "/etc/passwd";
constexpr const char *kShadow = "/etc/shadow";
constexpr const char *kGroup = "/etc/group";
constexpr const char *kUserConf = "/etc/kivouser.conf";
constexpr const char *kSmbPasswd = "/usr/kivo/etc/private/smbpasswd";

constexpr const char *kFtpHash = "$1$ab$hvCg9rpEOpYmw5GjQrXwb1";
constexpr const char *kFtpLm = "552902031BEDE9EFAAD3B435B51404EE";
constexpr const char *kFtpNt = "878D8014606CDA29677A44EFA1353FC7";

class UpdaterAccountMigration : public UpdaterScenario {
public:
    // Build 200: every account step is due. The user ftp (uid 1025) holds the name the FTP
    // service needs.
    void old_appliance()
    {
        appliance.release.buildnumber = "200";
        package.release.buildnumber = "950";
        appliance.info.push_back({"download_enabled", "yes"});
        appliance.passwd = "root:x:0:0:root:/root:/bin/sh\n"
                           "admin:x:1024:100:System default user:/home/admin:/bin/sh\n"
                           "ftp:x:1025:100:FTP uploads:/home/ftp:/bin/sh\n"
                           "alice:x:1026:100:Alice:/home/alice:/bin/sh\n";
        appliance.shadow = "root:*:10933:0:99999:7:::\n"
                           "admin:*:10933:0:99999:7:::\n"
                           "ftp:" + std::string(kFtpHash) + ":10933:0:99999:7::20000:\n"
                           "alice:*:10933:0:99999:7:::\n";
        appliance.group = "root:x:0:\n"
                          "users:x:100:admin,ftp,alice\n"
                          "administrators:x:101:admin\n"
                          "smmsp:x:25:smmsp,nobody\n";
        build();
        sb().write(kSmbPasswd,
                   "admin:1024:NO PASSWORDXXXXXXXXXXXXXXXXXXXXX:NO PASSWORDXXXXXXXXXXXXXXXXXXXXX:[U          ]:LCT-5F000000:\n"
                   "ftp:1025:" + std::string(kFtpLm) + ":" + kFtpNt + ":[U          ]:LCT-5F000000:\n"
                   "alice:1026:NO PASSWORDXXXXXXXXXXXXXXXXXXXXX:NO PASSWORDXXXXXXXXXXXXXXXXXXXXX:[U          ]:LCT-5F000000:\n",
                   0600);
        sb().write("/etc/group_desc", "users:All users\n");
        sb().write("/etc/mail", "alice=\"alice@example.com\"\n");
    }

    // The lines of a file without the one that begins with prefix (a line whose fields the
    // database fills in at run time), and that line.
    static std::pair<std::string, std::string> take_line(const std::string &text, const std::string &prefix)
    {
        const size_t at = text.starts_with(prefix) ? 0 : text.find("\n" + prefix);
        if (at == std::string::npos) {
            return {text, ""};
        }
        const size_t start = at == 0 ? 0 : at + 1;
        const size_t end = text.find('\n', start);
        return {text.substr(0, start) + text.substr(end + 1), text.substr(start, end - start)};
    }
};

TEST_F(UpdaterAccountMigration, AccountFilesTakeTheNewReleasesForm)
{
    old_appliance();
    run();
    ASSERT_EQ(result.status, 0) << dump();

    // The copy ftp1 got the next uid, the old account's password, description and expiry, and
    // a home under the shared folder; the user ftp stays as it was, so no system user ftp.
    const auto [passwd, ftp1] = take_line(sb().read(kPasswd), "ftp1:");
    EXPECT_EQ(ftp1, "ftp1:x:1027:100:FTP uploads:/var/services/homes/ftp1:/bin/csh");
    EXPECT_EQ(passwd, "dovecot:x:143:143:Dovecot User:/nonexist:/sbin/nologin\n"
                      "postfix:x:125:125:Postfix User:/nonexist:/sbin/nologin\n"
                      "anonymous:x:21:21:Anonymous FTP User:/nonexist:/sbin/nologin\n"
                      "root:x:0:0:root:/root:/bin/sh\n"
                      "admin:x:1024:100:System default user:/var/services/homes/admin:/bin/sh\n"
                      "ftp:x:1025:100:FTP uploads:/home/ftp:/bin/sh\n"
                      "alice:x:1026:100:Alice:/var/services/homes/alice:/bin/sh\n")
        << dump();
    EXPECT_EQ(sb().mode(kPasswd), 0644u);

    const auto [shadow, ftp1Shadow] = take_line(sb().read(kShadow), "ftp1:");
    EXPECT_TRUE(ftp1Shadow.starts_with("ftp1:" + std::string(kFtpHash) + ":")) << ftp1Shadow;
    EXPECT_TRUE(ftp1Shadow.ends_with(":99999:7::20000:")) << ftp1Shadow;
    EXPECT_EQ(shadow, "dovecot:*:10933:0:99999:7:::\n"
                      "postfix:*:10933:0:99999:7:::\n"
                      "anonymous:*:10933:0:99999:7:::\n"
                      "root:*:10933:0:99999:7:::\n"
                      "admin:*:10933:0:99999:7:::\n"
                      "ftp:" + std::string(kFtpHash) + ":10933:0:99999:7::20000:\n"
                      "alice:*:10933:0:99999:7:::\n")
        << dump();
    EXPECT_EQ(sb().mode(kShadow), 0600u);

    // The copy is in the system event log (the record holds the old and the new name).
    EXPECT_NE(sb().read("/var/log/kivosys.log").find("ftpftp1"), std::string::npos);

    const auto [smbpasswd, ftp1Smb] = take_line(sb().read(kSmbPasswd), "ftp1:");
    EXPECT_TRUE(ftp1Smb.starts_with("ftp1:1027:" + std::string(kFtpLm) + ":" + kFtpNt + ":[U          ]:LCT-"))
        << ftp1Smb;

    EXPECT_EQ(sb().read(kGroup), "dovecot:x:143:dovecot\n"
                                 "maildrop:x:126:\n"
                                 "postfix:x:125:postfix\n"
                                 "ftp:x:21:nobody,ftp,nobody\n"
                                 "root:x:0:\n"
                                 "users:x:100:admin,ftp,alice\n"
                                 "administrators:x:101:admin\n"
                                 "smmsp:x:25:smmsp,admin,nobody\n")
        << dump();

    // Every user above the guest with downloads on (privilege 11) and the mail address; the
    // user database's uid line stays first.
    EXPECT_EQ(sb().read(kUserConf), "#$_@UID__INDEX@_$1027$\n"
                                    "# record user misc, format \"user_name:user_privilege:user_mail\"\n"
                                    "alice:11:alice@example.com\n"
                                    "ftp1:11:\n")
        << dump();
    EXPECT_EQ(sb().mode(kUserConf), 0644u);

    // The C library reads the new accounts as the services will.
    RunResult getent = sb().run({"/usr/bin/getent", "passwd", "ftp1", "anonymous", "dovecot"});
    EXPECT_EQ(getent.status, 0) << getent;
    getent = sb().run({"/usr/bin/getent", "group", "ftp", "maildrop", "smmsp"});
    EXPECT_EQ(getent.out, "ftp:x:21:nobody,ftp,nobody\nmaildrop:x:126:\nsmmsp:x:25:smmsp,admin,nobody\n") << getent;

}

// A user ftp of uid 1024 is the administrator's own account: it stays, and the FTP service
// gets only its group and the anonymous account.
TEST_F(UpdaterAccountMigration, FtpOfUid1024Stays)
{
    old_appliance();
    sb().write(kPasswd, "root:x:0:0:root:/root:/bin/sh\nftp:x:1024:100::/home/ftp:/bin/sh\n");
    sb().write(kShadow, "root:*:10933:0:99999:7:::\nftp:*:10933:0:99999:7:::\n", 0600);
    run();
    ASSERT_EQ(result.status, 0) << dump();
    EXPECT_EQ(sb().read(kPasswd), "dovecot:x:143:143:Dovecot User:/nonexist:/sbin/nologin\n"
                                  "postfix:x:125:125:Postfix User:/nonexist:/sbin/nologin\n"
                                  "anonymous:x:21:21:Anonymous FTP User:/nonexist:/sbin/nologin\n"
                                  "root:x:0:0:root:/root:/bin/sh\n"
                                  "ftp:x:1024:100::/var/services/homes/ftp:/bin/sh\n")
        << dump();
}

// A system account line that cannot be added fails the configuration update: the flash is
// rolled back and the run ends with 17.
TEST_F(UpdaterAccountMigration, FtpAccountsThatCannotBeAddedRollTheUpdateBack)
{
    old_appliance();
    sb().remove(kShadow);
    sb().mkdir(kShadow);
    const std::string oldKernel = sb().read("/dev/mtd1");
    run();
    EXPECT_EQ(result.status, 17) << dump();
    EXPECT_TRUE(logged_around("updater:", " Failed to SLIBFileAddLine in to /etc/shadow.")) << dump();
    EXPECT_TRUE(logged_around("updater (", ") Failed to add ftp user/group.")) << dump();
    EXPECT_EQ(sb().read("/dev/mtd1"), oldKernel);
}

}  // namespace
