// The account migrations: the administrator in smmsp, the mail services' accounts, the homes in
// /etc/passwd and /etc/kivouser.conf from the user database.
#include <array>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <sdk/group.h>
#include <sdk/user.h>

#include "run/run.h"
#include "sandbox_fixture.h"

namespace {

using SandboxedTest = storalis::test::SandboxFixture;

constexpr const char *kGroup = "/etc/group";
constexpr const char *kPasswd = "/etc/passwd";
constexpr const char *kShadow = "/etc/shadow";

class AccountFilesTest : public SandboxedTest {
protected:
    // Runs step in the sandbox; its result.
    int Run(int (*step)())
    {
        // Steps return -1 on failure, which an exit status cannot carry. Adding 1 sends -1 as
        // status 0 and 0 as status 1, and subtracting 1 gets the result back.
        const storalis::test::RunResult run = sb().call([step] { return step() + 1; });
        // A child killed by a signal has no exit status, so that fails the test.
        EXPECT_FALSE(run.signalled) << run;
        return run.status - 1;
    }
};

struct SmmspCase {
    const char *name;
    std::string before;
    std::string after;
};

class SmmspLine : public AccountFilesTest, public ::testing::WithParamInterface<SmmspCase> {};

TEST_P(SmmspLine, AdminJoinsBeforeNobody)
{
    // The lines around the smmsp line show that only that line changes.
    sb().write(kGroup, "root:x:0:\n" + GetParam().before + "\nusers:x:100:\n");
    EXPECT_EQ(Run(CheckAndUpdateSmmspGroup), 0) << all_messages();
    // admin goes before a last member nobody and is appended in every other case; an existing
    // admin member leaves the line as it was.
    EXPECT_EQ(sb().read(kGroup), "root:x:0:\n" + GetParam().after + "\nusers:x:100:\n");
}

// A last member nobody stays last; no other member is ever dropped.
INSTANTIATE_TEST_SUITE_P(
    Lines, SmmspLine,
    ::testing::Values(SmmspCase{"nobody_last", "smmsp:x:25:smmsp,nobody", "smmsp:x:25:smmsp,admin,nobody"},
                      SmmspCase{"one_member", "smmsp:x:25:smmsp", "smmsp:x:25:smmsp,admin"},
                      SmmspCase{"no_members", "smmsp:x:25:", "smmsp:x:25:,admin"},
                      SmmspCase{"nobody_alone", "smmsp:x:25:nobody", "smmsp:x:25:admin,nobody"},
                      SmmspCase{"nobody_first", "smmsp:x:25:nobody,smmsp", "smmsp:x:25:nobody,smmsp,admin"},
                      SmmspCase{"admin_member", "smmsp:x:25:smmsp,admin", "smmsp:x:25:smmsp,admin"},
                      SmmspCase{"admin_anywhere", "smmsp:x:25:sysadmin", "smmsp:x:25:sysadmin"}),
    [](const ::testing::TestParamInfo<SmmspCase> &param) { return std::string(param.param.name); });

TEST_F(AccountFilesTest, MissingSmmspLineIsLogged)
{
    // The smmsp line is commented out, so no line begins with the key "smmsp:". The step returns
    // -1 and leaves the file unchanged.
    sb().write(kGroup, "root:x:0:\n#smmsp:x:25:smmsp\n");
    EXPECT_EQ(Run(CheckAndUpdateSmmspGroup), -1);
    EXPECT_TRUE(logged_around("updater (CheckAndUpdateSmmspGroup):",
                              " SLIBFileGetLine() failed! file=[/etc/group] key=[smmsp:] errno=[0x2000]"))
        << all_messages();
    EXPECT_EQ(sb().read(kGroup), "root:x:0:\n#smmsp:x:25:smmsp\n");
}

TEST_F(AccountFilesTest, MailAccountsGoOnTopWhenMissing)
{
    sb().write(kGroup, "root:x:0:\nmaildrop:x:126:\n");
    sb().write(kPasswd, "root:x:0:0:root:/root:/bin/sh\n");
    sb().write(kShadow, "root:*:10933:0:99999:7:::\n", 0600);
    // dovecot (143) and postfix (125) are each missing, so each gets a group, passwd and shadow
    // line above the existing lines, with dovecot above postfix.
    EXPECT_EQ(Run(CreatePostvaneUsers), 0) << all_messages();
    EXPECT_EQ(sb().read(kGroup), "dovecot:x:143:dovecot\npostfix:x:125:postfix\nroot:x:0:\nmaildrop:x:126:\n");
    EXPECT_EQ(sb().read(kPasswd), "dovecot:x:143:143:Dovecot User:/nonexist:/sbin/nologin\n"
                                  "postfix:x:125:125:Postfix User:/nonexist:/sbin/nologin\n"
                                  "root:x:0:0:root:/root:/bin/sh\n");
    EXPECT_EQ(sb().read(kShadow), "dovecot:*:10933:0:99999:7:::\npostfix:*:10933:0:99999:7:::\n"
                                  "root:*:10933:0:99999:7:::\n");
    // Adding the shadow lines keeps the file's 0600 mode.
    EXPECT_EQ(sb().mode(kShadow), 0600u);

    // A second run finds every account and changes nothing.
    const std::string group = sb().read(kGroup);
    const std::string passwd = sb().read(kPasswd);
    EXPECT_EQ(Run(CreatePostvaneUsers), 0) << all_messages();
    EXPECT_EQ(sb().read(kGroup), group);
    EXPECT_EQ(sb().read(kPasswd), passwd);
}

TEST_F(AccountFilesTest, FailedAdditionStopsTheMailAccounts)
{
    sb().write(kGroup, "root:x:0:\n");
    sb().write(kPasswd, "root:x:0:0:root:/root:/bin/sh\n");
    // /etc/shadow is a directory, so adding a line to it fails and CreatePostvaneUsers returns -1.
    sb().mkdir(kShadow);
    EXPECT_EQ(Run(CreatePostvaneUsers), -1);
    EXPECT_TRUE(logged_around("updater:", " Failed to SLIBFileAddLine in to /etc/shadow.")) << all_messages();
    // postfix got its passwd line before its shadow line failed; dovecot was not tried.
    EXPECT_EQ(sb().read(kPasswd), "postfix:x:125:125:Postfix User:/nonexist:/sbin/nologin\n"
                                  "root:x:0:0:root:/root:/bin/sh\n");
}

class UserHomeTest : public AccountFilesTest {};

TEST_F(UserHomeTest, HomesMoveUnderTheSharedFolder)
{
    // The passwd entries cover root, a /home home, /nonexist, a backslash domain name, another
    // shell and a name with a blank whose home is /.
    sb().write(kPasswd, "root:x:0:0:root:/root:/bin/sh\n"
                        "admin:x:1024:100:System default user:/home/admin:/bin/sh\n"
                        "guest:x:1025:100:Guest:/nonexist:/bin/sh\n"
                        "CORP\\bob:x:1030:100::/home/bob:/bin/sh\n"
                        "alice:x:1026:100:Alice:/home/alice:/bin/csh\n"
                        "Bob Smith:x:3000:100::/:/bin/sh\n",
               0640);
    EXPECT_EQ(Run(RewriteUserHome), 0) << all_messages();
    // /home/<name> and / become /var/services/homes/<name>, with the blank in "Bob Smith" kept.
    // /root and /nonexist stay, and the CORP\bob line is dropped.
    EXPECT_EQ(sb().read(kPasswd), "root:x:0:0:root:/root:/bin/sh\n"
                                  "admin:x:1024:100:System default user:/var/services/homes/admin:/bin/sh\n"
                                  "guest:x:1025:100:Guest:/nonexist:/bin/sh\n"
                                  "alice:x:1026:100:Alice:/var/services/homes/alice:/bin/csh\n"
                                  "Bob Smith:x:3000:100::/var/services/homes/Bob Smith:/bin/sh\n");
    // The file keeps its mode (0644 on the appliance) and no temporary file stays.
    EXPECT_EQ(sb().mode(kPasswd), 0640u);
    // The rewrite's temporary file starts with "passwd."; none may be left in /etc.
    for (const auto &entry : std::filesystem::directory_iterator(sb().host_path("/etc"))) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("passwd.")) << entry.path();
    }
}

// An entry too long to read is no reason to drop it and the lines after it.
TEST_F(UserHomeTest, UnreadableEntryLeavesTheFile)
{
    // A 5000-character field makes reading alice's entry fail with errno 34. The step returns -1
    // and the file stays byte for byte, including carol's later line.
    const std::string passwd = "root:x:0:0:root:/root:/bin/sh\n"
                               "alice:x:1026:100:" + std::string(5000, 'd') + ":/home/alice:/bin/sh\n"
                               "carol:x:1027:100::/home/carol:/bin/sh\n";
    sb().write(kPasswd, passwd);
    EXPECT_EQ(Run(RewriteUserHome), -1);
    EXPECT_EQ(sb().read(kPasswd), passwd);
    EXPECT_TRUE(logged_around("updater:", " copy passwd entries failed. errno:34, message:Numerical result out of range"))
        << all_messages();
}

TEST_F(UserHomeTest, MissingPasswdIsNotCreated)
{
    // With no /etc/passwd, the step fails at its temporary file and does not create the file.
    sb().remove(kPasswd);
    EXPECT_EQ(Run(RewriteUserHome), -1);
    EXPECT_FALSE(sb().exists(kPasswd));
    EXPECT_TRUE(logged_around("updater:", " mkstemp passwd tmpfile failed. errno:2, message:No such file or directory"))
        << all_messages();
}

constexpr const char *kUserConf = "/etc/kivouser.conf";
constexpr const char *kInfo = "/etc/kivoinfo.conf";

// A small appliance's account files, without /etc/kivouser.conf (older releases had none).
class UserConfTest : public AccountFilesTest {
protected:
    void SetUp() override
    {
        // A skipped base SetUp leaves no sandbox to write into.
        AccountFilesTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        sb().write(kPasswd, "root:x:0:0:root:/root:/bin/sh\n"
                            "admin:x:1024:100::/var/services/homes/admin:/bin/sh\n"
                            "guest:x:1025:100::/nonexist:/bin/sh\n"
                            "carol:x:1027:100::/var/services/homes/carol:/bin/sh\n"
                            "Alice:x:1026:100::/var/services/homes/Alice:/bin/sh\n");
        sb().write(kShadow, "root:*:10933:0:99999:7:::\nadmin:*:10933:0:99999:7:::\nguest:*:10933:0:99999:7:::\n"
                            "carol:*:10933:0:99999:7:::\nAlice:*:10933:0:99999:7:::\n", 0600);
        // An empty smbpasswd file with mode 0600.
        sb().write("/usr/kivo/etc/private/smbpasswd", "", 0600);
        sb().remove(kUserConf);
        // Mail addresses by user name. Only Alice's address shows up in kivouser.conf, because
        // admin gets no line there.
        sb().write("/etc/mail", "Alice=\"alice@example.com\"\nadmin=\"root@example.com\"\n");
    }
};

struct PrivilegeCase {
    const char *name;
    std::string info;
    int privilege;
};

class UserConfPrivilege : public UserConfTest, public ::testing::WithParamInterface<PrivilegeCase> {};

TEST_P(UserConfPrivilege, OneLinePerUserAboveTheGuest)
{
    sb().write(kInfo, GetParam().info);
    // root, admin and guest get no line. Alice comes before carol even though carol comes first in
    // /etc/passwd.
    EXPECT_EQ(Run(CreateUserConf), 0) << all_messages();
    const std::string privilege = std::to_string(GetParam().privilege);
    EXPECT_EQ(sb().read(kUserConf), "Alice:" + privilege + ":alice@example.com\ncarol:" + privilege + ":\n");
    EXPECT_EQ(sb().mode(kUserConf), 0644u);
}

// Privilege 11 needs exactly download_enabled="yes". Capitals, a missing key or a longer value all
// give 3.
INSTANTIATE_TEST_SUITE_P(Downloads, UserConfPrivilege,
                         ::testing::Values(PrivilegeCase{"enabled", "download_enabled=\"yes\"\n", 11},
                                           PrivilegeCase{"capitals", "download_enabled=\"YES\"\n", 3},
                                           PrivilegeCase{"missing", "runsamba=\"no\"\n", 3},
                                           PrivilegeCase{"too_long", "download_enabled=\"yes!\"\n", 3}),
                         [](const ::testing::TestParamInfo<PrivilegeCase> &param) {
                             return std::string(param.param.name);
                         });

// The user database's own lines (its last uid handed out) stay; the mode becomes 0644.
TEST_F(UserConfTest, RewriteKeepsTheDatabaseLines)
{
    // The two comment lines are kept. Alice's address comes from /etc/mail, gone disappears with
    // no passwd entry, carol is added, and mode 0600 becomes 0644.
    sb().write(kUserConf, "#$_@UID__INDEX@_$1030$\n# record user misc\nAlice:3:old@example.com\ngone:3:\n", 0600);
    EXPECT_EQ(Run(CreateUserConf), 0) << all_messages();
    EXPECT_EQ(sb().read(kUserConf), "#$_@UID__INDEX@_$1030$\n# record user misc\nAlice:3:alice@example.com\ncarol:3:\n");
    EXPECT_EQ(sb().mode(kUserConf), 0644u);
}

// Written beside the old file and renamed over it: a failure leaves the old file whole.
TEST_F(UserConfTest, FailureLeavesTheOldFile)
{
    // A uid of "abc" makes the user enumeration fail. The old file keeps its content and its 0600
    // mode.
    sb().write(kPasswd, "root:x:0:0:root:/root:/bin/sh\nbroken:x:abc:100::/:/bin/sh\n");
    sb().write(kUserConf, "Alice:3:old@example.com\n", 0600);
    EXPECT_EQ(Run(CreateUserConf), -1);
    EXPECT_TRUE(logged_containing(" KIVOLocalUserInfoEnum failed. kivoerr=[0x")) << all_messages();
    EXPECT_EQ(sb().read(kUserConf), "Alice:3:old@example.com\n");
    EXPECT_EQ(sb().mode(kUserConf), 0600u);
}

}  // namespace

namespace {

// An appliance of an old release whose user ftp (uid 1025) holds the FTP service's name.
class FtpAccountsTest : public UserConfTest {
protected:
    void SetUp() override
    {
        UserConfTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // ftp has uid 1025, a description, a /home home and a shadow entry with an expiry field.
        // The copy must carry all of these.
        sb().write(kPasswd, "root:x:0:0:root:/root:/bin/sh\n"
                            "admin:x:1024:100::/var/services/homes/admin:/bin/sh\n"
                            "ftp:x:1025:100:Uploads:/home/ftp:/bin/sh\n");
        sb().write(kShadow, "root:*:10933:0:99999:7:::\nadmin:*:10933:0:99999:7:::\n"
                            "ftp:$1$ab$hvCg9rpEOpYmw5GjQrXwb1:10933:0:99999:7::20000:\n", 0600);
        // The smbpasswd entry whose two hashes the copy must take over under its new uid.
        sb().write("/usr/kivo/etc/private/smbpasswd",
                   "ftp:1025:552902031BEDE9EFAAD3B435B51404EE:878D8014606CDA29677A44EFA1353FC7:[U          ]:LCT-5F000000:\n",
                   0600);
        // ftp is a member of users, and the empty group_desc and the codepage line complete the
        // files the databases read.
        sb().write(kGroup, "root:x:0:\nusers:x:100:admin,ftp\n");
        sb().write("/etc/group_desc", "");
        sb().write(kInfo, "codepage=\"enu\"\n");
    }
};

// The line of a file that begins with prefix, or "".
std::string line_of(const std::string &text, const std::string &prefix)
{
    // Returns the first match only, so prefixes include the colon to keep "ftp:" from matching
    // "ftp2:".
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(prefix)) {
            return line;
        }
    }
    return "";
}

// The copy takes the next free number (names compared without regard to case, as the user
// database does), the old password and SMB hashes, description and expiry; the old account stays.
TEST_F(FtpAccountsTest, UserFtpIsCopiedToTheNextFreeName)
{
    // FTP1 (uid 1030) takes ftp1 when names are compared without case, so the copy becomes ftp2
    // with the next uid, 1031.
    const std::string passwd = sb().read(kPasswd) + "FTP1:x:1030:100::/var/services/homes/FTP1:/bin/sh\n";
    sb().write(kPasswd, passwd);
    sb().write(kShadow, sb().read(kShadow) + "FTP1:*:10933:0:99999:7:::\n", 0600);
    EXPECT_EQ(Run([] { return RenameReservedUser("ftp"); }), 0) << all_messages();
    const std::string after = sb().read(kPasswd);
    // The copy's home moves under /var/services/homes and its shell is /bin/csh; the old ftp line
    // stays as it was.
    EXPECT_EQ(line_of(after, "ftp2:"), "ftp2:x:1031:100:Uploads:/var/services/homes/ftp2:/bin/csh") << after;
    EXPECT_EQ(line_of(after, "ftp:"), "ftp:x:1025:100:Uploads:/home/ftp:/bin/sh");
    EXPECT_EQ(line_of(after, "FTP1:"), "FTP1:x:1030:100::/var/services/homes/FTP1:/bin/sh");
    const std::string shadow = sb().read(kShadow);
    EXPECT_TRUE(line_of(shadow, "ftp2:").starts_with("ftp2:$1$ab$hvCg9rpEOpYmw5GjQrXwb1:")) << shadow;
    // The shadow line keeps the expiry field 20000 as well as the password hash.
    EXPECT_TRUE(line_of(shadow, "ftp2:").ends_with(":7::20000:")) << shadow;
    EXPECT_EQ(line_of(shadow, "FTP1:"), "FTP1:*:10933:0:99999:7:::");
    EXPECT_TRUE(line_of(sb().read("/usr/kivo/etc/private/smbpasswd"), "ftp2:")
                    .starts_with("ftp2:1031:552902031BEDE9EFAAD3B435B51404EE:878D8014606CDA29677A44EFA1353FC7:"))
        << sb().read("/usr/kivo/etc/private/smbpasswd");
}

TEST_F(FtpAccountsTest, SystemAndAdministratorAccountsAreNotCopied)
{
    // ftp here has uid 1024 and anonymous has uid 21; neither is copied. A name with no entry also
    // returns 0.
    sb().write(kPasswd, "root:x:0:0:root:/root:/bin/sh\nftp:x:1024:100::/home/ftp:/bin/sh\nanonymous:x:21:21::/:/bin/sh\n");
    const std::string passwd = sb().read(kPasswd);
    // The three calls are folded into one status: 0 only if each of them returned 0.
    EXPECT_EQ(Run([] { return RenameReservedUser("ftp") == 0 && RenameReservedUser("anonymous") == 0 &&
                               RenameReservedUser("nobody-here") == 0 ? 0 : -1; }), 0)
        << all_messages();
    EXPECT_EQ(sb().read(kPasswd), passwd);
}

// With the group ftp of the FTP service and no users ftp or anonymous, only the two users are
// added, each as the first line of /etc/passwd and /etc/shadow.
TEST_F(FtpAccountsTest, OnlyMissingFtpAccountsAreAdded)
{
    sb().write(kPasswd, "root:x:0:0:root:/root:/bin/sh\n");
    sb().write(kShadow, "root:*:10933:0:99999:7:::\n", 0600);
    sb().write(kGroup, "ftp:x:21:\nroot:x:0:\n");
    // The group ftp of gid 21 already exists and is left as is. Users ftp and anonymous get uid
    // and gid 21 and go on top, in that order.
    EXPECT_EQ(Run(AddFtpUserGroup), 0) << all_messages();
    EXPECT_EQ(sb().read(kGroup), "ftp:x:21:\nroot:x:0:\n");
    EXPECT_EQ(sb().read(kPasswd), "ftp:x:21:21:Anonymous FTP User:/nonexist:/sbin/nologin\n"
                                  "anonymous:x:21:21:Anonymous FTP User:/nonexist:/sbin/nologin\n"
                                  "root:x:0:0:root:/root:/bin/sh\n");
    EXPECT_EQ(sb().read(kShadow), "ftp:*:10933:0:99999:7:::\nanonymous:*:10933:0:99999:7:::\nroot:*:10933:0:99999:7:::\n");
}

// A group ftp that people made is copied to ftp1 (the first free number); the FTP service's
// group then takes the name.
TEST_F(FtpAccountsTest, PeoplesGroupFtpIsCopied)
{
    // The group index line records 65537, and the people's group ftp has gid 65537 with member
    // admin.
    sb().write(kGroup, "#$_@GID__INDEX@_$65537$\nroot:x:0:\nusers:x:100:admin,ftp\nftp:x:65537:admin\n");
    EXPECT_EQ(Run(AddFtpUserGroup), 0) << all_messages();
    const std::string group = sb().read(kGroup);
    // The copy ftp1 keeps the gid and member list of the group it was copied from.
    EXPECT_EQ(line_of(group, "ftp1:"), "ftp1:x:65537:admin") << group;
    EXPECT_EQ(line_of(group, "ftp:"), "ftp:x:65537:admin") << group;
    EXPECT_FALSE(logged_containing("Failed to add")) << all_messages();
}

// The caches the databases hold are rebuilt after a direct edit, even one in the same second
// as their last build, so that the next change through a database keeps the added accounts.
TEST_F(FtpAccountsTest, DatabaseChangesAfterTheEditKeepTheAddedAccounts)
{
    sb().write("/etc/group_desc", "users:All users\n");
    sb().write(kUserConf, "#$_@UID__INDEX@_$1025$\n");
    in_sandbox([] {
        // Reading a user and a group first makes the user and group databases build their caches.
        // The records returned are released with free.
        KIVOUSER *admin = nullptr;
        ASSERT_EQ(KIVOUserGet("admin", &admin), 0);
        free(admin);
        KIVOGROUP *users = nullptr;
        ASSERT_EQ(KIVOGroupGet("users", &users), 0);
        free(users);
        // Edits the account files directly, behind the databases' caches.
        ASSERT_EQ(CreatePostvaneUsers(), 0);

        char name[] = "dave";
        char password[] = "secret";
        char empty[] = "";
        // Fields left at -1 and empty strings describe the new user dave for KIVOUserAlloc.
        KIVOUSER from{name, password, -1, -1, empty, empty, empty, -1, 0, empty, 0, 3, 0};
        KIVOUSER *dave = nullptr;
        ASSERT_EQ(KIVOUserAlloc(&dave, &from), 0);
        EXPECT_EQ(KIVOUserSet(nullptr, dave), 0);
        free(dave);
        char team[] = "team";
        // A member list holding only the terminating null: team has no members.
        char *members[] = {nullptr};
        KIVOGROUP group{team, -1, members, KIVO_GROUP_TYPE_LOCAL, 0};
        EXPECT_EQ(KIVOGroupSet(nullptr, &group), 0);
    });
    const std::string passwd = sb().read(kPasswd);
    EXPECT_EQ(line_of(passwd, "postfix:"), "postfix:x:125:125:Postfix User:/nonexist:/sbin/nologin") << passwd;
    EXPECT_EQ(line_of(sb().read(kShadow), "dovecot:"), "dovecot:*:10933:0:99999:7:::");
    // The accounts added directly survive later database writes. dave takes uid 1026, one past the
    // index 1025, and the team group takes gid 65536.
    EXPECT_EQ(line_of(passwd, "dave:").substr(0, 14), "dave:x:1026:10") << passwd;
    EXPECT_EQ(line_of(sb().read(kGroup), "maildrop:"), "maildrop:x:126:") << sb().read(kGroup);
    EXPECT_EQ(line_of(sb().read(kGroup), "team:"), "team:x:65536:") << sb().read(kGroup);
}

}  // namespace
