// The rsync server accounts of the administrator ("root") and of a user named rsync follow their
// users' passwords and names; other users never reach the rsync files.
#include <cstring>

#include <sdk/backup.h>
#include <sdk/pwhash.h>
#include <sdk/user.h>

#include "accounts_fixture.h"

namespace {

using namespace accounts_test;

constexpr const char *kRsyncConf = "/etc/rsyncd.conf";
constexpr const char *kSecrets = "/etc/rsyncd.secrets";

// Each test starts from a configuration that authorises only root and a secrets file holding one
// root line. Changes to either file can then be read against this known text.
class UserRsync : public AccountsTest {
public:
    void SetUp() override
    {
        AccountsTest::SetUp();
        if (IsSkipped())
            return;
        sb().fake_tool(KIVO_RSYNCD_SCRIPT);
        sb().write(kRsyncConf, "use chroot = no\nauth users = root\n[NetBackup]\n\tpath = /volume1/NetBackup\n");
        // The secrets file is given mode 0640 here, so the administrator test can check that
        // rewriting it keeps that mode.
        sb().write(kSecrets, "root:old|b2xk\n", 0640);
    }
};

// The secret the library stores for a password: its crypt, "|", the scrambled password in Base64.
std::string secret_of(const char *password)
{
    // The crypt form goes into a fixed 128-byte buffer. The scrambled copy needs one byte more
    // than the password for its terminator, but only strlen(password) bytes are Base64-encoded, so
    // the terminator stays out of the secret.
    char crypted[128] = "";
    std::string scrambled(std::strlen(password) + 1, '\0');
    // If either helper fails, the result is the text "<failed>", so the comparison in a test fails
    // visibly instead of matching.
    if (KIVONetBkpCryptPass(password, crypted, sizeof crypted) != 0 ||
        KIVOStrCrypt(password, scrambled.data(), static_cast<int>(scrambled.size())) != 0)
        return "<failed>";
    return std::string(crypted) + "|" + SzBase64EncodeOneLine(scrambled.data(), static_cast<int>(std::strlen(password)));
}

int set_user(const char *old_name, const char *name, const char *password)
{
    // Only the name and password are set. The uid, gid and expire fields are -1, and every other
    // field is zeroed. KIVOUserAlloc copies the fields into an allocated record for KIVOUserSet,
    // and that record is freed whether or not either call succeeded.
    KIVOUSER fields{};
    fields.szName = const_cast<char *>(name);
    fields.szPassword = const_cast<char *>(password);
    fields.uid = -1;
    fields.gid = -1;
    fields.expire = -1;
    KIVOUSER *user = nullptr;
    int rc = KIVOUserAlloc(&user, &fields);
    if (rc == 0)
        rc = KIVOUserSet(old_name, user);
    free(user);
    return rc;
}

TEST_F(UserRsync, TheAdministratorsNewPasswordBecomesTheRootAccountsSecret)
{
    in_sandbox([] {
        KIVOUSER *admin = nullptr;
        ASSERT_EQ(KIVOUserGet("admin", &admin), 0);
        // The stored record is copied whole and only its password is replaced, so the name, uid
        // and other fields go back as they were stored.
        KIVOUSER changed = *admin;
        changed.szPassword = const_cast<char *>("n3w pass");
        KIVOUSER *record = nullptr;
        ASSERT_EQ(KIVOUserAlloc(&record, &changed), 0);
        EXPECT_EQ(KIVOUserSet("admin", record), 0);
        free(record);
        free(admin);
    });
    // The administrator's change lands under root, replacing the earlier root line, and the 0640
    // mode from SetUp survives the rewrite.
    EXPECT_EQ(sb().read(kSecrets), "root:" + secret_of("n3w pass") + "\n");
    EXPECT_EQ(sb().mode(kSecrets), 0640u);
}

TEST_F(UserRsync, AUserNamedRsyncGetsAnAccountThatAnotherNameTakesAway)
{
    in_sandbox([] {
        // rsync is created first, then carol. Only rsync gains a secrets line and a place in auth
        // users; carol changes neither file.
        ASSERT_EQ(set_user(nullptr, "rsync", "s3cret"), 0);
        ASSERT_EQ(set_user(nullptr, "carol", "other"), 0);
    });
    EXPECT_EQ(sb().read(kSecrets), "root:old|b2xk\nrsync:" + secret_of("s3cret") + "\n");
    EXPECT_NE(sb().read(kRsyncConf).find("auth users = root,rsync\n"), std::string::npos) << sb().read(kRsyncConf);

    // Renaming rsync to another name removes its secrets line and drops it from auth users, which
    // puts both files back to their starting text.
    in_sandbox([] { ASSERT_EQ(set_user("rsync", "backupper", "s3cret"), 0); });
    EXPECT_EQ(sb().read(kSecrets), "root:old|b2xk\n");
    EXPECT_NE(sb().read(kRsyncConf).find("auth users = root\n"), std::string::npos) << sb().read(kRsyncConf);
}

} // namespace
