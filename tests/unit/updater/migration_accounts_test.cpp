// The account migrations that work on the account files alone: the administrator in smmsp,
// the mail services' accounts and the homes in /etc/passwd.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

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
        const storalis::test::RunResult run = sb().call([step] { return step() + 1; });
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
    sb().write(kGroup, "root:x:0:\n" + GetParam().before + "\nusers:x:100:\n");
    EXPECT_EQ(Run(CheckAndUpdateSmmspGroup), 0) << all_messages();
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
    EXPECT_EQ(Run(CreatePostvaneUsers), 0) << all_messages();
    EXPECT_EQ(sb().read(kGroup), "dovecot:x:143:dovecot\npostfix:x:125:postfix\nroot:x:0:\nmaildrop:x:126:\n");
    EXPECT_EQ(sb().read(kPasswd), "dovecot:x:143:143:Dovecot User:/nonexist:/sbin/nologin\n"
                                  "postfix:x:125:125:Postfix User:/nonexist:/sbin/nologin\n"
                                  "root:x:0:0:root:/root:/bin/sh\n");
    EXPECT_EQ(sb().read(kShadow), "dovecot:*:10933:0:99999:7:::\npostfix:*:10933:0:99999:7:::\n"
                                  "root:*:10933:0:99999:7:::\n");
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
    sb().write(kPasswd, "root:x:0:0:root:/root:/bin/sh\n"
                        "admin:x:1024:100:System default user:/home/admin:/bin/sh\n"
                        "guest:x:1025:100:Guest:/nonexist:/bin/sh\n"
                        "CORP\\bob:x:1030:100::/home/bob:/bin/sh\n"
                        "alice:x:1026:100:Alice:/home/alice:/bin/csh\n"
                        "Bob Smith:x:3000:100::/:/bin/sh\n",
               0640);
    EXPECT_EQ(Run(RewriteUserHome), 0) << all_messages();
    EXPECT_EQ(sb().read(kPasswd), "root:x:0:0:root:/root:/bin/sh\n"
                                  "admin:x:1024:100:System default user:/var/services/homes/admin:/bin/sh\n"
                                  "guest:x:1025:100:Guest:/nonexist:/bin/sh\n"
                                  "alice:x:1026:100:Alice:/var/services/homes/alice:/bin/csh\n"
                                  "Bob Smith:x:3000:100::/var/services/homes/Bob Smith:/bin/sh\n");
    // The file keeps its mode (0644 on the appliance) and no temporary file stays.
    EXPECT_EQ(sb().mode(kPasswd), 0640u);
    for (const auto &entry : std::filesystem::directory_iterator(sb().host_path("/etc"))) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("passwd.")) << entry.path();
    }
}

// An entry too long to read is no reason to drop it and the lines after it.
TEST_F(UserHomeTest, UnreadableEntryLeavesTheFile)
{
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
    sb().remove(kPasswd);
    EXPECT_EQ(Run(RewriteUserHome), -1);
    EXPECT_FALSE(sb().exists(kPasswd));
    EXPECT_TRUE(logged_around("updater:", " mkstemp passwd tmpfile failed. errno:2, message:No such file or directory"))
        << all_messages();
}

}  // namespace
