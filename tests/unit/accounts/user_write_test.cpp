// The user database's write side: changes go into the stores and the four files are written
// again from them, durably and all together, with lines no field can forge or break.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <crypt.h>

#include <cstring>

#include <sdk/strhash.h>
#include <sdk/user.h>

#include "accounts_fixture.h"

namespace {

using namespace accounts_test;
using UserWrite = AccountsTest;

// The defaults describe an ordinary new account, so each test names only what differs. A uid of -1
// leaves the choice to the library, as the 1027 in the first test shows.
struct NewUser {
    std::string name = "";
    std::string password = "secret";
    int uid = -1;
    int gid = -1;
    std::string description = "";
    std::string home = "";
    std::string shell = "";
    int expire = -1;
    int no_change = 0;
    std::string mail = "";
    int privilege = 0;
};

// A record whose texts live in u; valid while u lives.
KIVOUSER record_of(NewUser &u)
{
    // The record points into u's strings. set takes NewUser by value, so its own copy lives until
    // KIVOUserSet returns.
    KIVOUSER r{};
    r.szName = u.name.data();
    r.szPassword = u.password.data();
    r.uid = u.uid;
    r.gid = u.gid;
    r.szDescription = u.description.data();
    r.szHome = u.home.data();
    r.szShell = u.shell.data();
    r.expire = u.expire;
    r.noChange = u.no_change;
    r.szMail = u.mail.data();
    r.privilege = u.privilege;
    return r;
}

int set(const char *old_name, NewUser u)
{
    KIVOUSER r = record_of(u);
    return KIVOUserSet(old_name, &r);
}

std::string today()
{
    // Whole days since the epoch, the unit of the shadow file's last-change field.
    return std::to_string(time(nullptr) / 86400);
}

// The line of a file that begins with prefix ("" when none).
std::string line_of(const std::string &text, const std::string &prefix)
{
    // Lines are scanned from the start and the first match wins. A final line with no newline is
    // still checked, because substr with npos takes the rest of the text. An empty text gives "".
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        if (line.starts_with(prefix))
            return line;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return "";
}

// The smbpasswd line without its change time.
std::string smb_line(const std::string &text, const std::string &name)
{
    // The change time begins at ":LCT-". A line without it is returned whole, and a name with no
    // line gives "".
    const std::string line = line_of(text, name + ":");
    const size_t lct = line.find(":LCT-");
    return lct == std::string::npos ? line : line.substr(0, lct);
}

// The description holds a colon and a non-ASCII letter, and the shell, mail, expire (20500) and
// no_change (1) are all set. One write therefore exercises encoding and every shadow and misc
// field.
const NewUser kBob{.name = "bob",
                   .description = "Ops: night shift ü",
                   .shell = "/bin/sh",
                   .expire = 20500,
                   .no_change = 1,
                   .mail = "bob@example.com"};

TEST_F(UserWrite, ANewUserGetsTheNextUidAndExactLinesInTheFourFiles)
{
    in_sandbox([] { ASSERT_EQ(set(nullptr, kBob), 0) << std::hex << SLIBErrorGet(); });
    const std::string passwd = sb().read(kPasswd);
    // The colon in the description is written as ";,", so "Ops: night shift ü" becomes "Ops;,
    // night shift ü".
    EXPECT_EQ(line_of(passwd, "bob:"), "bob:x:1027:100:Ops;, night shift ü:/var/services/homes/bob:/bin/sh");
    // the other users keep their lines, in uid order
    EXPECT_EQ(passwd, "root:x:0:0:root:/root:/bin/sh\n"
                      "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
                      "admin:x:1024:100:System default user:/var/services/homes/admin:/bin/sh\n"
                      "guest:x:1025:100:Guest:/nonexist:/bin/sh\n"
                      "Alice:x:1026:100:Sales;, EMEA:/var/services/homes/Alice:/bin/sh\n"
                      "bob:x:1027:100:Ops;, night shift ü:/var/services/homes/bob:/bin/sh\n");
    const std::string shadow = line_of(sb().read(kShadow), "bob:");
    // The hash is cut out from after "bob:" up to the next colon, and the line is rebuilt around
    // it. no_change 1 shows as a minimum age of 100000. The maximum is 99999, the warning 7, and
    // expire 20500.
    const auto hash = shadow.substr(4, shadow.find(':', 4) - 4);
    EXPECT_EQ(shadow, "bob:" + hash + ":" + today() + ":100000:99999:7::20500:");
    EXPECT_TRUE(hash.starts_with("$1$"));
    struct crypt_data data {};
    // crypt_r, given the stored hash as its setting, must give back the same hash; this shows it
    // is an MD5-crypt of "secret".
    EXPECT_EQ(std::string(crypt_r("secret", hash.c_str(), &data)), hash);
    // The uid index moves to 1027. Only guest, Alice and bob have misc lines, each in the form
    // name:privilege:mail.
    EXPECT_EQ(sb().read(kUserConf), "#$_@UID__INDEX@_$1027$\n"
                                    "# record user misc, format \"user_name:user_privilege:user_mail\"\n"
                                    "guest:0:\n"
                                    "Alice:0:alice@example.com\n"
                                    "bob:0:bob@example.com\n");
    // smb_line cuts off the change time, so the line compares without it.
    EXPECT_EQ(smb_line(sb().read(kSmbPasswd), "bob"),
              std::string("bob:1027:") + kSecretLm + ":" + kSecretNt + ":[U          ]");
    // After a successful write, each file has its own mode and no .tmp file is left beside any of
    // the four.
    EXPECT_EQ(sb().mode(kShadow), 0600u);
    EXPECT_EQ(sb().mode(kSmbPasswd), 0600u);
    EXPECT_EQ(sb().mode(kPasswd), 0644u);
    for (const char *temp : {"/etc/passwd.tmp", "/etc/shadow.tmp", "/etc/kivouser.conf.tmp",
                             "/usr/kivo/etc/private/smbpasswd.tmp"})
        EXPECT_FALSE(sb().exists(temp)) << temp;
}

TEST_F(UserWrite, TheWrittenFilesPassTheSystemToolsAndRebuildToTheSameRecords)
{
    in_sandbox([] {
        ASSERT_EQ(set(nullptr, kBob), 0);
        KIVOUSER *before = nullptr;
        // "BOB" finds bob, so lookups ignore case.
        ASSERT_EQ(KIVOUserGet("BOB", &before), 0);
        // With the five stores under /tmp removed, the second lookup must get its record from the
        // written files.
        for (const char *store : {"/tmp/.db.user.name.0959", "/tmp/.db.user.uid.0959", "/tmp/.db.user.smb.0959",
                                  "/tmp/.db.user.misc.0959", "/tmp/.db.user.shadow.0959"})
            unlink(store);
        KIVOUSER *after = nullptr;
        ASSERT_EQ(KIVOUserGet("bob", &after), 0);
        EXPECT_STREQ(after->szDescription, "Ops: night shift ü");
        EXPECT_STREQ(after->szPassword, before->szPassword);
        EXPECT_EQ(after->uid, 1027);
        EXPECT_EQ(after->expire, 20500);
        EXPECT_EQ(after->noChange, 1);
        EXPECT_STREQ(after->szMail, "bob@example.com");
        free(before);
        free(after);
    });
    // The homes are made so that pwck finds a home folder for every passwd user.
    for (const char *home : {"/var/services/homes/admin", "/var/services/homes/Alice", "/var/services/homes/bob",
                             "/nonexist"})
        sb().mkdir(home);
    const auto pwck = sb().run({"/usr/sbin/pwck", "-r", kPasswd, kShadow});
    EXPECT_EQ(pwck.status, 0) << pwck;
    const auto getent = sb().run({"/usr/bin/getent", "passwd", "bob"});
    EXPECT_EQ(getent.out, "bob:x:1027:100:Ops;, night shift ü:/var/services/homes/bob:/bin/sh\n") << getent;
    // LM hashes are shown only where LAN Manager logons are allowed
    sb().write("/tmp/pdbedit.conf", "[global]\n lanman auth = yes\n ntlm auth = ntlmv1-permitted\n");
    // -b reads the smbpasswd file directly and -w prints each account in smbpasswd form.
    const auto pdbedit = sb().run(
        {"/usr/bin/pdbedit", "-s", "/tmp/pdbedit.conf", "-L", "-w", "-b", std::string("smbpasswd:") + kSmbPasswd});
    EXPECT_EQ(smb_line(pdbedit.out, "bob"), std::string("bob:1027:") + kSecretLm + ":" + kSecretNt + ":[U          ]")
        << pdbedit;
}

TEST_F(UserWrite, AStoredHashIsKeptAndAnyOtherTextIsANewPassword)
{
    in_sandbox([] {
        KIVOUSER *alice = nullptr;
        ASSERT_EQ(KIVOUserGet("alice", &alice), 0);
        // Only the privilege changes, and the record read back is set again, so its password field
        // is the stored hash. The shadow line keeps that hash, and its last-change day goes from
        // 10933 to today. The SMB hashes stay the same.
        alice->privilege = 0;
        ASSERT_EQ(KIVOUserSet("alice", alice), 0);
        free(alice);
    });
    EXPECT_EQ(line_of(sb().read(kShadow), "Alice:"), "Alice:$1$cd$mCpRsz3qJDQu0M.7q6YY6.:" + today() + ":0:99999:7::20000:");
    EXPECT_EQ(smb_line(sb().read(kSmbPasswd), "Alice"),
              std::string("Alice:1026:") + kSecretLm + ":" + kSecretNt + ":[U          ]");
    in_sandbox([] {
        KIVOUSER *alice = nullptr;
        ASSERT_EQ(KIVOUserGet("alice", &alice), 0);
        // A plain-text password makes a new hash with the account's old salt $1$cd$. "ALICE" as
        // the old name matches Alice, and the uid and home are kept. expire is carried over from
        // the stored record.
        NewUser changed{.name = "Alice", .password = "other", .uid = -1, .expire = alice->expire};
        ASSERT_EQ(set("ALICE", changed), 0);
        ASSERT_EQ(KIVOUserGet("alice", &alice), 0);
        struct crypt_data data {};
        EXPECT_STREQ(crypt_r("other", alice->szPassword, &data), alice->szPassword);
        EXPECT_EQ(std::string(alice->szPassword).substr(0, 6), "$1$cd$"); // the old salt
        EXPECT_EQ(alice->uid, 1026);
        EXPECT_STREQ(alice->szHome, "/var/services/homes/Alice");
        // 33 bytes hold 32 hex digits and a terminator. After the new password the NT hash must
        // differ from the old one.
        char lm[33];
        char nt[33];
        ASSERT_EQ(KIVOUserGetSmbPasswd("alice", lm, 33, nt, 33), 0);
        EXPECT_STRNE(nt, kSecretNt);
        free(alice);
    });
}

TEST_F(UserWrite, ARenameMovesEveryRecordAndKeepsTheUid)
{
    in_sandbox([] {
        // The rename passes Alice's stored hash and a new description. The home moves to the new
        // name, and the empty shell is written as /bin/csh.
        ASSERT_EQ(set("alice", {.name = "alicia", .password = "$1$cd$mCpRsz3qJDQu0M.7q6YY6.", .description = "x"}), 0);
        KIVOUSER *user = nullptr;
        EXPECT_EQ(KIVOUserGet("alice", &user), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_USER_MISSING);
        ASSERT_EQ(KIVOUserGet("ALICIA", &user), 0);
        EXPECT_EQ(user->uid, 1026);
        EXPECT_STREQ(user->szHome, "/var/services/homes/alicia");
        free(user);
        // Renaming onto an existing name fails with ERR_USER_EXISTS. Renaming an unknown user
        // fails with ERR_USER_MISSING.
        EXPECT_EQ(set("alicia", {.name = "admin"}), -1); // taken
        EXPECT_EQ(SLIBErrorGet(), ERR_USER_EXISTS);
        EXPECT_EQ(set("ghost", {.name = "casper"}), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_USER_MISSING);
    });
    EXPECT_EQ(line_of(sb().read(kPasswd), "Alice:"), "");
    EXPECT_EQ(line_of(sb().read(kPasswd), "alicia:"), "alicia:x:1026:100:x:/var/services/homes/alicia:/bin/csh");
    EXPECT_EQ(smb_line(sb().read(kSmbPasswd), "alicia"),
              std::string("alicia:1026:") + kSecretLm + ":" + kSecretNt + ":[U          ]");
}

TEST_F(UserWrite, TheAdminAndTheGuestCannotBeDeletedOrRenamed)
{
    in_sandbox([] {
        // Deletion ignores case. ADMIN and GUEST are refused with ERR_USER_DELETE, an unknown name
        // gives ERR_USER_MISSING, and ALICE is deleted.
        KIVOUSERDB *db = KIVOUserDBOpen();
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(KIVOUserDBDelete(db, "ADMIN"), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_USER_DELETE);
        EXPECT_EQ(KIVOUserDBDelete(db, "GUEST"), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_USER_DELETE);
        EXPECT_EQ(KIVOUserDBDelete(db, "NOBODY-HERE"), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_USER_MISSING);
        EXPECT_EQ(KIVOUserDBDelete(db, "ALICE"), 0);
        KIVOUserDBClose(db);
    });
    in_sandbox([] {
        // Renaming admin fails with the same code as deleting it. A change that keeps the name and
        // the stored hash is accepted, as the lookup by uid 1024 shows.
        EXPECT_EQ(set("admin", {.name = "boss"}), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_USER_DELETE);
        KIVOUSER *admin = nullptr;
        ASSERT_EQ(KIVOUserGet("admin", &admin), 0);
        NewUser changed{.name = "admin", .password = admin->szPassword, .description = "The boss"};
        free(admin);
        ASSERT_EQ(set("admin", changed), 0);
        KIVOUSER *user = nullptr;
        ASSERT_EQ(KIVOUserGetByUid(1024, &user), 0);
        EXPECT_STREQ(user->szDescription, "The boss");
        free(user);
    });
    // without guest support the guest is an ordinary account
    files.info_defaults = "guestsupport=\"no\"\n";
    // The account files are written again to take in the changed defaults.
    write_account_files(sb(), files);
    in_sandbox([] {
        KIVOUSERDB *db = KIVOUserDBOpen();
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(KIVOUserDBDelete(db, "GUEST"), 0);
        KIVOUserDBClose(db);
    });
}

TEST_F(UserWrite, MissingFilesAreMadeWithSafeModesAndNoAccountIsLost)
{
    // Shadow, smbpasswd and kivouser.conf are all removed before the first write.
    for (const char *path : {kShadow, kSmbPasswd, kUserConf})
        sb().remove(path);
    in_sandbox([] { ASSERT_EQ(set(nullptr, kBob), 0) << std::hex << SLIBErrorGet(); });
    EXPECT_EQ(sb().mode(kShadow), 0600u);
    EXPECT_EQ(sb().mode(kSmbPasswd), 0600u);
    EXPECT_EQ(sb().mode(kUserConf), 0644u);
    // users without a shadow line keep their passwd line
    EXPECT_EQ(sb().read(kPasswd), files.passwd + "bob:x:1027:100:Ops;, night shift ü:/var/services/homes/bob:/bin/sh\n");
    EXPECT_TRUE(sb().read(kShadow).starts_with("bob:$1$")) << sb().read(kShadow);
    EXPECT_EQ(smb_line(sb().read(kSmbPasswd), "bob"),
              std::string("bob:1027:") + kSecretLm + ":" + kSecretNt + ":[U          ]");
}

TEST_F(UserWrite, DeletingAUserKeepsAnotherOfTheSameUid)
{
    // Twin shares uid 1026 with Alice.
    files.passwd += "Twin:x:1026:100::/var/services/homes/Twin:/bin/sh\n";
    files.shadow += "Twin:*:10933:0:99999:7:::\n";
    files.user_conf += "Twin:0:\n";
    write_account_files(sb(), files);
    in_sandbox([] {
        KIVOUSERDB *db = KIVOUserDBOpen();
        ASSERT_NE(db, nullptr);
        // After TWIN is deleted and the database dumped, passwd equals the text before Twin was
        // appended, so Alice, with the same uid, stays.
        EXPECT_EQ(KIVOUserDBDelete(db, "TWIN"), 0);
        EXPECT_EQ(KIVOUserDBDump(db), 0);
        KIVOUserDBClose(db);
    });
    EXPECT_EQ(sb().read(kPasswd), files.passwd.substr(0, files.passwd.find("Twin:")));
}

TEST_F(UserWrite, ANameGivenTwiceInAnotherCaseIsOneUserWrittenBackOnce)
{
    const std::string passwd = files.passwd;
    // ALICE is appended with uid 1030. The lookup of alice returns 1030 and uid 1026 is no longer
    // found, so the later line wins. The dump writes ALICE once, in place of Alice's line.
    files.passwd += "ALICE:x:1030:100::/var/services/homes/ALICE:/bin/sh\n";
    write_account_files(sb(), files);
    in_sandbox([] {
        KIVOUSER *user = nullptr;
        ASSERT_EQ(KIVOUserGet("alice", &user), 0);
        EXPECT_EQ(user->uid, 1030);
        free(user);
        EXPECT_EQ(KIVOUserGetByUid(1026, &user), -1);
        KIVOUSERDB *db = KIVOUserDBOpen();
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(KIVOUserDBDump(db), 0);
        KIVOUserDBClose(db);
    });
    const std::string kept = passwd.substr(0, passwd.find("Alice:"));
    EXPECT_EQ(sb().read(kPasswd), kept + "ALICE:x:1030:100::/var/services/homes/ALICE:/bin/sh\n");
}

TEST_F(UserWrite, FieldsThatWouldForgeOrBreakALineAreRefusedAndNothingIsWritten)
{
    // Each case puts a separator, newline, carriage return, backslash or ".." into a field where
    // it could split or forge a line. Every case must fail with ERR_USER_MALFORMED.
    const struct {
        NewUser user;
        int code;
    } cases[] = {
        {{.name = "eve:x:0:0"}, ERR_USER_MALFORMED},
        {{.name = "eve\nroot"}, ERR_USER_MALFORMED},
        {{.name = "CORP\\eve"}, ERR_USER_MALFORMED},
        {{.name = ".."}, ERR_USER_MALFORMED},
        {{.name = "eve", .description = "a\nroot::0:0::/:/bin/sh"}, ERR_USER_MALFORMED},
        {{.name = "eve", .description = "a\rb"}, ERR_USER_MALFORMED},
        {{.name = "eve", .home = "/x:0"}, ERR_USER_MALFORMED},
        {{.name = "eve", .shell = "/bin/sh\n"}, ERR_USER_MALFORMED},
        {{.name = "eve", .mail = "a:b"}, ERR_USER_MALFORMED},
    };
    for (const auto &c : cases) {
        // Each case runs in its own sandbox. passwd and shadow afterwards equal their starting
        // text, so no refused case wrote anything.
        in_sandbox([&] {
            EXPECT_EQ(set(nullptr, c.user), -1) << c.user.name;
            EXPECT_EQ(SLIBErrorGet(), c.code) << c.user.name;
        });
    }
    EXPECT_EQ(sb().read(kPasswd), files.passwd);
    EXPECT_EQ(sb().read(kShadow), files.shadow);
    // a description with ":" or ";" is fine: it is encoded
    in_sandbox([] { EXPECT_EQ(set(nullptr, {.name = "eve", .description = "a:b;c"}), 0); });
    // ":" becomes ";," and ";" becomes ";;", so "a:b;c" is written "a;,b;;c". eve takes uid 1027,
    // and since no shell was given she gets /bin/csh.
    EXPECT_EQ(line_of(sb().read(kPasswd), "eve:"), "eve:x:1027:100:a;,b;;c:/var/services/homes/eve:/bin/csh");
}

TEST_F(UserWrite, UidsComeAfterTheLastOneHandedOutAndWrapAround)
{
    // With the index at 1030 the next uid is 1031, although 1027 to 1030 are free, and the index
    // in kivouser.conf moves to 1031.
    files.user_conf = "#$_@UID__INDEX@_$1030$\n";
    write_account_files(sb(), files);
    in_sandbox([] {
        ASSERT_EQ(set(nullptr, {.name = "carl"}), 0);
        KIVOUSER *user = nullptr;
        ASSERT_EQ(KIVOUserGet("carl", &user), 0);
        EXPECT_EQ(user->uid, 1031);
        free(user);
        // An explicit uid that is already held is refused with ERR_USER_EXISTS.
        EXPECT_EQ(set(nullptr, {.name = "dora", .uid = 1026}), -1); // Alice's
        EXPECT_EQ(SLIBErrorGet(), ERR_USER_EXISTS);
    });
    EXPECT_TRUE(sb().read(kUserConf).starts_with("#$_@UID__INDEX@_$1031$\n"));
    // With the index at 3072, the free uid found is 1027 instead of 3073.
    files.user_conf = "#$_@UID__INDEX@_$3072$\n";
    write_account_files(sb(), files);
    in_sandbox([] {
        KIVOUSERDB *db = KIVOUserDBOpen();
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(KIVOUserGetFreeUid(db), 1027); // 1024-1026 are taken
        KIVOUserDBClose(db);
    });
}

TEST_F(UserWrite, AFailedBatchChangesNoFileAndTheCacheFollowsTheFilesAgain)
{
    in_sandbox([] {
        // fred is valid but Alice exists, so the whole batch fails with ERR_USER_EXISTS and fred
        // is not found afterwards.
        NewUser first{.name = "fred"};
        NewUser second{.name = "Alice"}; // exists
        KIVOUSER a = record_of(first);
        KIVOUSER b = record_of(second);
        const char *old_names[] = {nullptr, nullptr};
        KIVOUSER *users[] = {&a, &b};
        EXPECT_EQ(KIVOUserSetMany(old_names, users, 2), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_USER_EXISTS);
        KIVOUSER *user = nullptr;
        EXPECT_EQ(KIVOUserGet("fred", &user), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_USER_MISSING);
        // A count of -1 gives ERR_BAD_PARAMETER, and a count of 0 succeeds without writing; passwd
        // stays as it started.
        EXPECT_EQ(KIVOUserSetMany(old_names, users, -1), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        EXPECT_EQ(KIVOUserSetMany(old_names, users, 0), 0);
    });
    EXPECT_EQ(sb().read(kPasswd), files.passwd);
}

// The four files live on a file system of their own that fills up, or one of them cannot be
// replaced: every file stays whole and nothing is left behind.
TEST_F(UserWrite, AFullDiskOrAFailedRenameLeavesTheOldFilesWhole)
{
    in_sandbox([&] {
        // A 16k tmpfs mounted over the private folder hides the smbpasswd there, so the file is
        // written again inside the mount with mode 0600.
        ASSERT_EQ(mount("tmpfs", "/usr/kivo/etc/private", "tmpfs", 0, "size=16k"), 0);
        FILE *f = fopen(kSmbPasswd, "w");
        fputs(files.smbpasswd.c_str(), f);
        fclose(f);
        chmod(kSmbPasswd, 0600);
        f = fopen("/usr/kivo/etc/private/filler", "w");
        const std::string block(4096, 'f');
        // 4096-byte blocks are written and flushed until one fails, leaving the mount full.
        while (fwrite(block.data(), 1, block.size(), f) == block.size() && fflush(f) == 0) {
        }
        fclose(f);
        // The write fails with ERR_NO_SPACE. smbpasswd keeps its text, no smbpasswd.tmp remains,
        // and bob is not created.
        EXPECT_EQ(set(nullptr, kBob), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_NO_SPACE);
        f = fopen(kSmbPasswd, "r");
        char text[4096] = "";
        // fread's count sets the terminator's position; it is at most 4095, so it stays inside the
        // buffer.
        text[fread(text, 1, sizeof text - 1, f)] = '\0';
        fclose(f);
        EXPECT_EQ(text, files.smbpasswd);
        EXPECT_NE(access("/usr/kivo/etc/private/smbpasswd.tmp", F_OK), 0);
        KIVOUSER *user = nullptr;
        EXPECT_EQ(KIVOUserGet("bob", &user), -1);
    });
    EXPECT_EQ(sb().read(kPasswd), files.passwd);
    EXPECT_FALSE(sb().exists("/etc/passwd.tmp"));
    in_sandbox([&] {
        // a mount point cannot be replaced by rename
        ASSERT_EQ(mount(kSmbPasswd, kSmbPasswd, nullptr, MS_BIND, nullptr), 0);
        // Binding smbpasswd over itself makes it a mount point, so writing fails with
        // ERR_RENAME_FAILED. No temporary is left, and all three files keep their starting text.
        EXPECT_EQ(set(nullptr, kBob), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_RENAME_FAILED);
        for (const char *temp : {"/etc/passwd.tmp", "/etc/shadow.tmp", "/etc/kivouser.conf.tmp",
                                 "/usr/kivo/etc/private/smbpasswd.tmp"})
            EXPECT_NE(access(temp, F_OK), 0) << temp;
    });
    EXPECT_EQ(sb().read(kPasswd), files.passwd);
    EXPECT_EQ(sb().read(kShadow), files.shadow);
    EXPECT_EQ(sb().read(kSmbPasswd), files.smbpasswd);
}

TEST_F(UserWrite, NewHashesReplaceOnlyTheHashFields)
{
    in_sandbox([] {
        KIVOUSER *alice = nullptr;
        ASSERT_EQ(KIVOUserGet("alice", &alice), 0);
        KIVOUSER *users[] = {alice};
        const char *hashes[] = {"$1$zz$abcdefghijklmnopqrstuv"};
        const char *lm[] = {"00112233445566778899AABBCCDDEEFF"};
        const char *nt[] = {"FFEEDDCCBBAA99887766554433221100"};
        // KIVOUserSetPasswd takes parallel arrays of records, crypt hashes, and LM and NT hex
        // strings, plus a count. The shadow day 10933 and the LCT-5F000000 time stay as they were.
        ASSERT_EQ(KIVOUserSetPasswd(users, hashes, lm, nt, 1), 0);
        const char *forged[] = {"x:0:0\nroot::"};
        // A hash holding a colon and a newline is refused with ERR_USER_MALFORMED, and the lines
        // from the first call stay.
        EXPECT_EQ(KIVOUserSetPasswd(users, forged, lm, nt, 1), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_USER_MALFORMED);
        free(alice);
    });
    EXPECT_EQ(line_of(sb().read(kShadow), "Alice:"), "Alice:$1$zz$abcdefghijklmnopqrstuv:10933:0:99999:7::20000:");
    EXPECT_EQ(line_of(sb().read(kSmbPasswd), "Alice:"),
              "Alice:1026:00112233445566778899AABBCCDDEEFF:FFEEDDCCBBAA99887766554433221100:[U          ]:LCT-5F000000:");
}

TEST(UserPasswordHash, SaltsAndTheMd5Form)
{
    // An empty salt gives a new salt on each call, so two hashes of "pw" differ. Passing an
    // existing hash as the salt reproduces that hash, and "abcd" gives the $1$abcd$ prefix.
    char *a = KIVOUserPasswdHash("pw", "");
    char *b = KIVOUserPasswdHash("pw", "");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STRNE(a, b); // fresh salts
    EXPECT_EQ(KIVOUserIsPasswdMD5Encrypt(a), 1);
    char *again = KIVOUserPasswdHash("pw", a);
    EXPECT_STREQ(again, a);
    char *salted = KIVOUserPasswdHash("pw", "abcd");
    EXPECT_EQ(std::string(salted).substr(0, 8), "$1$abcd$");
    EXPECT_EQ(KIVOUserPasswdHash("pw", "a:b\n"), nullptr); // would break the shadow line
    free(a);
    free(b);
    free(again);
    free(salted);
    // "$1$ab$cdefghi" has 13 characters and passes, while the 12-character "$1$ab$cdefgh" fails. A
    // leading x before $1$ still passes, and 16 letters without $1$ fail, as does the empty text.
    const struct {
        const char *text;
        int md5;
    } cases[] = {{"$1$ab$cdefghi", 1}, {"$1$ab$cdefgh", 0}, {"x$1$abcdefghijk", 1}, {"abcdefghijklmnop", 0},
                 {"", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(KIVOUserIsPasswdMD5Encrypt(c.text), c.md5) << c.text;
}

TEST(UserListConfig, RenamedNamesAreReplacedInAList)
{
    SLIBSTRHASH *renames = SLIBSzHashAlloc(512);
    SLIBSzHashSetValue(&renames, "ALICE", "alicia");
    char *out = nullptr;
    int len = 0;
    // Entries equal to ALICE in any case are replaced, but @alice, a group entry, is kept. A
    // return of 1 means the list changed and out is a new string, freed after.
    EXPECT_EQ(KIVOUserModifyListConfig("bob,Alice,@alice,ALICE", &out, &len, renames), 1);
    EXPECT_STREQ(out, "bob,alicia,@alice,alicia");
    free(out);
    const char *list = "bob,@alice";
    char *same = nullptr;
    // With nothing to replace, the call returns 0, out points at the input itself (so it is not
    // freed), and len is 11: the ten characters of "bob,@alice" plus one.
    EXPECT_EQ(KIVOUserModifyListConfig(list, &same, &len, renames), 0);
    EXPECT_EQ(same, list);
    EXPECT_EQ(len, 11);
    SLIBSzHashFree(renames);
}

} // namespace
