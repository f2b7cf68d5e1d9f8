// The user database's read side: records built from the text files, look-ups in any case, the
// listings, and the cache noticing a changed text file or a damaged or planted store.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <sdk/pwhash.h>
#include <sdk/user.h>

#include "accounts_fixture.h"

namespace {

using namespace accounts_test;
using UserRead = AccountsTest;

// A record flattened into values, with the texts as std::string. The defaulted == then compares
// contents rather than pointers, and a whole record is checked in one EXPECT_EQ.
struct Fields {
    std::string name, password, description, home, shell, mail;
    int uid, gid, expire, no_change, type, privilege;
    bool operator==(const Fields &) const = default;
};

// Lets gtest print a failing Fields as its values joined by |.
std::ostream &operator<<(std::ostream &os, const Fields &f)
{
    return os << f.name << "|" << f.password << "|" << f.uid << "|" << f.gid << "|" << f.description << "|" << f.home
              << "|" << f.shell << "|" << f.expire << "|" << f.no_change << "|" << f.mail << "|" << f.type << "|"
              << f.privilege;
}

// Copies each text and number of the record into Fields, in declaration order: texts first, then
// numbers.
Fields fields_of(const KIVOUSER *u)
{
    return {u->szName, u->szPassword, u->szDescription, u->szHome, u->szShell, u->szMail,
            u->uid,    u->gid,        u->expire,        u->noChange, u->type,  u->privilege};
}

// The record of a name through KIVOUserGet; the name "<code>" of the error when it fails.
Fields get(const char *name)
{
    // user starts null, and free runs on both paths; freeing null does nothing.
    KIVOUSER *user = nullptr;
    Fields f{};
    if (KIVOUserGet(name, &user) == 0)
        f = fields_of(user);
    else
        f.name = "<" + std::to_string(SLIBErrorGet()) + ">";
    free(user);
    return f;
}

// Returns the enumerated names. If the returned count differs from the list's size, <count N> is
// appended, so a -1 with an empty list shows as {"<count -1>"} in the same vector comparison.
std::vector<std::string> listed(int mask)
{
    SLIBSTRLIST *list = nullptr;
    const int count = KIVOUserEnum(&list, mask);
    std::vector<std::string> names = items(list);
    SLIBSzListFree(list);
    if (count != static_cast<int>(names.size()))
        names.push_back("<count " + std::to_string(count) + ">");
    return names;
}

// Alice with every field: the password is the stored hash text, expire is 20000 and the privilege
// is 0.
const Fields kAlice{"Alice", "$1$cd$mCpRsz3qJDQu0M.7q6YY6.", "Sales: EMEA", "/var/services/homes/Alice", "/bin/sh",
                    "alice@example.com", 1026, 100, 20000, 0, KIVO_USER_TYPE_LOCAL, 0};

TEST_F(UserRead, RecordsCarryEveryFieldOfTheFourFiles)
{
    in_sandbox([] {
        // Look-ups match in any case and give back the stored spelling, Alice.
        EXPECT_EQ(get("Alice"), kAlice);
        EXPECT_EQ(get("ALICE"), kAlice);
        EXPECT_EQ(get("alice"), kAlice);
        const Fields admin{"admin", "$1$ab$hvCg9rpEOpYmw5GjQrXwb1", "System default user", "/var/services/homes/admin",
                           "/bin/sh", "", 1024, 100, -1, 0, KIVO_USER_TYPE_LOCAL, KIVO_PRIVILEGE_ADMIN};
        EXPECT_EQ(get("ADMIN"), admin);
        Fields guest = get("guest");
        EXPECT_EQ(guest.no_change, 1); // min 100000 >= max
        EXPECT_EQ(get("nobody-here").name, "<" + std::to_string(ERR_USER_MISSING) + ">");

        KIVOUSER *user = nullptr;
        ASSERT_EQ(KIVOUserGetByUid(1026, &user), 0);
        EXPECT_EQ(fields_of(user), kAlice);
        // No user has uid 3000.
        EXPECT_EQ(KIVOUserGetByUid(3000, &user), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_USER_MISSING);
        free(user);
    });
}

TEST_F(UserRead, UnicodeNamesAreFoundInEitherCase)
{
    // The extra user is added to three of the account texts, which are written out before the
    // sandbox runs.
    files.passwd += "ärger:x:1027:100::/var/services/homes/ärger:/bin/sh\n";
    files.shadow += "ärger:*:10933:0:99999:7:::\n";
    files.user_conf += "ärger:0:\n";
    write_account_files(sb(), files);
    in_sandbox([] {
        EXPECT_EQ(get("ÄRGER").name, "ärger");
        EXPECT_EQ(get("ÄRGER").uid, 1027);
        char stored[64] = "";
        KIVOUSERDB *db = KIVOUserDBOpen();
        ASSERT_NE(db, nullptr);
        // 7 is the byte length with the NUL: Ä takes two bytes in UTF-8, so ÄRGER is 6 bytes plus
        // 1. The stored spelling is copied into stored.
        EXPECT_EQ(KIVOUserDBCheckExists(db, "ÄRGER", 7, stored, sizeof stored), 1);
        EXPECT_STREQ(stored, "ärger");
        // KIVOUserGet finds users from lower-case names, but CheckExists looks up the key exactly
        // as given.
        EXPECT_EQ(KIVOUserDBCheckExists(db, "ärger", 7, stored, sizeof stored), 0); // keys are upper case
        EXPECT_EQ(SLIBErrorGet(), ERR_USER_MISSING);
        KIVOUserDBClose(db);
    });
}

TEST_F(UserRead, ListingsLeaveOutSystemAccountsAndAnUnsupportedGuest)
{
    in_sandbox([] {
        // Only these three are listed, in case-insensitive order (admin, Alice, guest); the domain
        // listing is empty here.
        EXPECT_EQ(listed(KIVO_USER_ENUM_LOCAL), (std::vector<std::string>{"admin", "Alice", "guest"}));
        EXPECT_EQ(listed(KIVO_USER_ENUM_DOMAIN), std::vector<std::string>{});
        EXPECT_EQ(KIVOUserTotalNum(KIVO_USER_ENUM_LOCAL), 3);
        EXPECT_EQ(KIVOUserAccountsLeft(), 2045);
        SLIBSTRLIST *list = nullptr;
        // 0x8 is a mask the enumeration refuses with ERR_BAD_PARAMETER.
        EXPECT_EQ(KIVOUserEnum(&list, 0x8), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        SLIBSzListFree(list);

        KIVOLOCALUSERINFO *info = nullptr;
        // The same three users as a list linked through pNext, in the same order and with uid and
        // gid; KIVOLocalUserInfoFree releases the whole list.
        ASSERT_EQ(KIVOLocalUserInfoEnum(&info), 3);
        std::vector<std::string> seen;
        for (const KIVOLOCALUSERINFO *node = info; node != nullptr; node = node->pNext)
            seen.push_back(std::string(node->szName) + ":" + std::to_string(node->uid) + ":" + std::to_string(node->gid));
        EXPECT_EQ(seen, (std::vector<std::string>{"admin:1024:100", "Alice:1026:100", "guest:1025:100"}));
        KIVOLocalUserInfoFree(info);
    });
    // The account texts are changed and rewritten between sandbox runs. With guestsupport set to
    // no, guest drops out of the listing.
    files.info_defaults = "guestsupport=\"no\"\n";
    write_account_files(sb(), files);
    in_sandbox([] {
        EXPECT_EQ(KIVOGuestSupported(), 0);
        EXPECT_EQ(listed(KIVO_USER_ENUM_LOCAL), (std::vector<std::string>{"admin", "Alice"}));
        EXPECT_EQ(KIVOUserAccountsLeft(), -1); // no limit configured
    });
}

TEST_F(UserRead, DomainUsersComeFromTheDomainListOfAMember)
{
    files.smb_conf = domain_member_smb_conf();
    // "admin" is no domain name: it must not stand in for the local admin; a name holding ":"
    // would break its line.
    files.domain_users = "CORP\\bob:1\nCORP\\Carol:2\nadmin:3\nCORP\\eve:x:4\nno colon\n";
    write_account_files(sb(), files);
    in_sandbox([] {
        // Of the five lines only two qualify: admin lacks the domain prefix, CORP\eve:x:4 has a
        // second colon, and "no colon" has none.
        EXPECT_EQ(listed(KIVO_USER_ENUM_DOMAIN), (std::vector<std::string>{"CORP\\bob", "CORP\\Carol"}));
        // A domain record has empty texts, -1 for uid, gid and expire, and the domain type and
        // privilege.
        const Fields carol{"CORP\\Carol", "", "", "", "", "", -1, -1, -1, 0, KIVO_USER_TYPE_DOMAIN,
                           KIVO_PRIVILEGE_DOMAIN};
        EXPECT_EQ(get("corp\\CAROL"), carol);
        // The domain line admin:3 does not replace the local admin, which keeps uid 1024.
        EXPECT_EQ(get("admin").privilege, KIVO_PRIVILEGE_ADMIN);
        EXPECT_EQ(get("admin").uid, 1024);
        KIVOUSER domain{};
        domain.szName = const_cast<char *>("CORP\\zoe");
        // KIVOUserSet refuses a domain name.
        EXPECT_EQ(KIVOUserSet(nullptr, &domain), -1); // domain users are not stored
        KIVOUSER *alice = nullptr;
        ASSERT_EQ(KIVOUserGet("alice", &alice), 0);
        // Setting a local user rewrites the text files; the checks after the sandbox show that no
        // domain name was written into them.
        EXPECT_EQ(KIVOUserSet("alice", alice), 0);
        free(alice);
    });
    // the written files hold local users only
    EXPECT_EQ(sb().read(kPasswd).find("CORP"), std::string::npos);
    EXPECT_EQ(sb().read(kShadow).find("CORP"), std::string::npos);
}

TEST_F(UserRead, CorruptLinesGiveNoRecord)
{
    // Yan's passwd line has one field too many. Zed's shadow line has only two fields, and his
    // smbpasswd hashes are short. Uma's shadow expiry is "soon". Vic's misc line has no colon.
    files.passwd += "Yan:x:1030:100:a:b:c:d\nZed:x:1031:100::/h:/bin/sh\nUma:x:1032:100::/h:/bin/sh\n"
                    "Vic:x:1033:100::/h:/bin/sh\n";
    files.shadow += "Zed:x\nUma:*:1:0:99999:7::soon:\nVic:*:1:0:99999:7:::\n";
    files.user_conf += "Uma:0:\nVic\n";
    files.smbpasswd += "Zed:1031:ABC:DEF:[U          ]:LCT-0:\n";
    write_account_files(sb(), files);
    in_sandbox([] {
        // a misc line without ":" is no line at all
        const std::pair<const char *, int> cases[] = {
            {"yan", ERR_MALFORMED}, {"zed", ERR_MALFORMED}, {"uma", ERR_MALFORMED}, {"vic", ERR_USER_MISSING}};
        for (const auto &[name, code] : cases)
            EXPECT_EQ(get(name).name, "<" + std::to_string(code) + ">") << name;
        // 33 bytes hold 32 hex digits and a NUL.
        char lm[33];
        char nt[33];
        EXPECT_EQ(KIVOUserGetSmbPasswd("zed", lm, 33, nt, 33), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_MALFORMED);
        // A bad line costs only its own user; Alice is still read whole.
        EXPECT_EQ(get("alice"), kAlice);
    });
}

TEST_F(UserRead, SharesNameDomainUsersDirectlyOrThroughGroupsEachOnce)
{
    // The docs share names bob three times in two spellings, names admin directly, and names the
    // group staff, which holds carol and admin.
    files.smb_conf = domain_member_smb_conf() +
                     "[docs]\n\tpath=\"/volume1/docs\"\n\tguest ok=\"no\"\n\twriteable=\"no\"\n"
                     "\twrite list=\"CORP\\bob,admin,@staff\"\n\tread list=\"corp\\bob,CORP\\bob\"\n";
    files.domain_users = "CORP\\bob:1\nCORP\\carol:2\nCORP\\dave:3\n";
    files.group += "staff:x:65537:CORP\\carol,admin\n";
    write_account_files(sb(), files);
    in_sandbox([] {
        // bob appears once, and carol comes in through staff. dave is on no list and admin is
        // local, so neither counts. With LOCAL added, the domain names come first, then the local
        // ones.
        EXPECT_EQ(listed(KIVO_USER_ENUM_SHARE_DOMAIN), (std::vector<std::string>{"CORP\\bob", "CORP\\carol"}));
        EXPECT_EQ(listed(KIVO_USER_ENUM_SHARE_DOMAIN | KIVO_USER_ENUM_LOCAL),
                  (std::vector<std::string>{"CORP\\bob", "CORP\\carol", "admin", "Alice", "guest"}));
    });
}

TEST_F(UserRead, ValidUserListKeepsKnownNamesInTheirStoredSpellingOnce)
{
    in_sandbox([] {
        // The array ends with null. The empty string, unknown names and nobody are dropped.
        const char *names[] = {"alice", "ALICE", "nobody", "ghost", "Admin", "", nullptr};
        char *buf = nullptr;
        int len = 0;
        ASSERT_EQ(KIVOUserGetValidUserList(names, &buf, &len), 0);
        // Known names are kept in the order first met, each once, in their stored spelling, joined
        // by commas.
        EXPECT_STREQ(buf, "Alice,admin");
        const char *none[] = {"ghost", nullptr};
        // With no known name the result is the empty string.
        ASSERT_EQ(KIVOUserGetValidUserList(none, &buf, &len), 0);
        EXPECT_STREQ(buf, "");
        KIVOUSERDB *db = KIVOUserDBOpen();
        ASSERT_NE(db, nullptr);
        // The list holds a group, which needs a group database, and none is passed.
        EXPECT_EQ(KIVOUserGetValidUserList2("guest,@users", &buf, &len, nullptr, db), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_MALFORMED); // a group needs the group database
        KIVOUserDBClose(db);
        free(buf);
    });
}

TEST_F(UserRead, SmbHashesOfAUser)
{
    in_sandbox([] {
        unsigned char lm[16];
        unsigned char nt[16];
        // The hashes of secret are computed directly, to check these helpers against kSecretLm and
        // kSecretNt before the stored values are compared.
        ASSERT_EQ(SLIBEncodingSmbLmHash("secret", lm, sizeof lm), 0);
        ASSERT_EQ(SLIBEncodingSmbMd4Hash("secret", nt, sizeof nt), 0);
        char lm_hex[33] = "";
        char nt_hex[33] = "";
        for (int i = 0; i < 16; ++i) {
            // Size 3 holds two hex digits and a NUL. Each write starts on the previous NUL,
            // leaving 32 digits and one final NUL.
            snprintf(lm_hex + 2 * i, 3, "%02X", lm[i]);
            snprintf(nt_hex + 2 * i, 3, "%02X", nt[i]);
        }
        EXPECT_STREQ(lm_hex, kSecretLm);
        EXPECT_STREQ(nt_hex, kSecretNt);
        char got_lm[33] = "";
        char got_nt[33] = "";
        ASSERT_EQ(KIVOUserGetSmbPasswd("ALICE", got_lm, 33, got_nt, 33), 0);
        EXPECT_STREQ(got_lm, kSecretLm);
        EXPECT_STREQ(got_nt, kSecretNt);
        // A 32-byte buffer for the LM hex is refused, since it needs 33 bytes with the NUL.
        EXPECT_EQ(KIVOUserGetSmbPasswd("ALICE", got_lm, 32, got_nt, 33), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    });
}

TEST_F(UserRead, NameValidity)
{
    // Valid names use letters, digits, dot, hyphen, underscore, an inner space or non-ASCII
    // letters. Invalid are the empty name, a leading hyphen, a leading or trailing space, and any
    // colon, newline, backslash, comma or @.
    const struct {
        const char *name;
        int valid;
    } cases[] = {
        {"alice", 1}, {"A.b-c_d 9", 1}, {"ärger", 1}, {"", 0}, {"-x", 0}, {" x", 0}, {"x ", 0}, {"a:b", 0},
        {"a\nb", 0}, {"a\\b", 0}, {"a,b", 0}, {"a@b", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KIVOUserNameIsValid(c.name), c.valid) << c.name;
    // 64 characters is the limit: 64 pass and 65 fail.
    EXPECT_EQ(KIVOUserNameIsValid(std::string(64, 'x').c_str()), 1);
    EXPECT_EQ(KIVOUserNameIsValid(std::string(65, 'x').c_str()), 0);
    std::string umlauts;
    for (int i = 0; i < 64; ++i)
        umlauts += "ä";
    // 64 ä are 128 bytes in UTF-8 and still pass.
    EXPECT_EQ(KIVOUserNameIsValid(umlauts.c_str()), 1); // characters, not bytes
    EXPECT_EQ(KIVOUserNameIsValid(nullptr), 0);
}

TEST_F(UserRead, AllocReusesAndGrowsABlockAndRefusesTextsInsideIt)
{
    // Only name, uid and expire are set; the other texts are null.
    KIVOUSER from{};
    from.szName = const_cast<char *>("bob");
    from.uid = 1030;
    from.expire = -1;
    KIVOUSER *user = nullptr;
    ASSERT_EQ(KIVOUserAlloc(&user, &from), 0);
    EXPECT_STREQ(user->szName, "bob");
    // A null text becomes "", and a name without a backslash gives the local type.
    EXPECT_STREQ(user->szMail, "");
    EXPECT_EQ(user->type, KIVO_USER_TYPE_LOCAL);
    const std::string long_home(300, 'h');
    from.szName = const_cast<char *>("CORP\\bob");
    from.szHome = const_cast<char *>(long_home.c_str());
    // The same pointer is passed again: the block grows to hold the 300-byte home, and CORP\bob
    // yields the domain type.
    ASSERT_EQ(KIVOUserAlloc(&user, &from), 0);
    EXPECT_EQ(user->szHome, long_home);
    EXPECT_EQ(user->type, KIVO_USER_TYPE_DOMAIN);
    EXPECT_GE(user->size, static_cast<int>(sizeof(KIVOUSER) + 300));
    // A struct copy whose text pointers point into *user's own block; allocating into that same
    // block is refused.
    KIVOUSER inside = *user;
    EXPECT_EQ(KIVOUserAlloc(&user, &inside), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    free(user);
}

// ---- the cache -------------------------------------------------------------------------------

const char *const kStores[] = {"/tmp/.db.user.name.0959", "/tmp/.db.user.uid.0959", "/tmp/.db.user.smb.0959",
                               "/tmp/.db.user.misc.0959", "/tmp/.db.user.shadow.0959"};

TEST_F(UserRead, StoresAreRootsAloneWhereTheyHoldHashes)
{
    // One look-up builds all five stores. The smb and shadow stores, which hold hashes, get mode
    // 0600; the others get 0644.
    in_sandbox([] { EXPECT_EQ(get("alice").uid, 1026); });
    EXPECT_EQ(sb().mode("/tmp/.db.user.name.0959"), 0644u);
    EXPECT_EQ(sb().mode("/tmp/.db.user.uid.0959"), 0644u);
    EXPECT_EQ(sb().mode("/tmp/.db.user.misc.0959"), 0644u);
    EXPECT_EQ(sb().mode("/tmp/.db.user.smb.0959"), 0600u);
    EXPECT_EQ(sb().mode("/tmp/.db.user.shadow.0959"), 0600u);
}

TEST_F(UserRead, AChangedTextFileOrAMissingStoreRebuildsTheCache)
{
    in_sandbox([] {
        age_file(kShadow, 100);
        EXPECT_EQ(get("alice").expire, 20000);
        // edited behind the library's back: a new expiry, and a new modification time
        FILE *f = fopen(kShadow, "w");
        fputs("admin:*:10933:0:99999:7:::\nAlice:*:10933:0:99999:7::30000:\n", f);
        fclose(f);
        // The next look-up sees the new expiry, so the changed file made the cache rebuild.
        EXPECT_EQ(get("alice").expire, 30000);
        // With one store removed, look-ups by name and by uid still succeed.
        EXPECT_EQ(unlink("/tmp/.db.user.uid.0959"), 0);
        EXPECT_EQ(get("alice").expire, 30000);
        KIVOUSER *user = nullptr;
        EXPECT_EQ(KIVOUserGetByUid(1026, &user), 0);
        free(user);
    });
    // The rebuild is logged; on failure all messages are printed.
    EXPECT_TRUE(logged_containing("so rebuild db.")) << all_messages();
}

TEST_F(UserRead, ADamagedOrPlantedStoreIsReplacedByAFreshBuild)
{
    // The misc store is overwritten with 16384 bytes of x, the name store is replaced by a symlink
    // to another file, and a temporary file of process 999 is left behind.
    sb().write("/tmp/.db.user.misc.0959", std::string(16384, 'x'));
    sb().write("/tmp/elsewhere", "keep");
    sb().symlink("/tmp/elsewhere", "/tmp/.db.user.name.0959");
    // what a builder that died left
    sb().write("/tmp/.db.user.tmp.999.name.0959", "left");
    in_sandbox([] {
        // where this process builds
        const std::string own = "/tmp/.db.user.tmp." + std::to_string(getpid()) + ".shadow.0959";
        ASSERT_EQ(symlink("/tmp/elsewhere", own.c_str()), 0);
        EXPECT_EQ(get("alice"), kAlice);
        struct stat planted {};
        // The symlink at the temporary path is gone after the build.
        EXPECT_NE(lstat(own.c_str(), &planted), 0) << own;
        // The smb store is given to uid 1026. The next look-up still returns Alice, and afterwards
        // every store is a regular file owned by root.
        ASSERT_EQ(chown("/tmp/.db.user.smb.0959", 1026, 100), 0); // now another user's file
        EXPECT_EQ(get("alice"), kAlice);
        for (const char *store : kStores) {
            struct stat st {};
            EXPECT_EQ(lstat(store, &st), 0) << store;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << store;
            EXPECT_EQ(st.st_uid, 0u) << store;
        }
    });
    // The symlink's target keeps its contents, and the other process's leftover file has been
    // removed.
    EXPECT_EQ(sb().read("/tmp/elsewhere"), "keep");
    EXPECT_FALSE(sb().exists("/tmp/.db.user.tmp.999.name.0959"));
}

} // namespace

namespace {

// Changes a user's description in a process of its own, as another program would.
void change_in_other_process(const char *name, const char *description)
{
    // The child reads the user, builds a record with the new description and stores it. _exit ends
    // the child without running exit handlers in the parent's copied state. It exits 0 only if
    // every step worked.
    const pid_t pid = fork();
    if (pid == 0) {
        KIVOUSER *user = nullptr;
        int rc = KIVOUserGet(name, &user);
        if (rc == 0) {
            // The copy's other texts still point into user's block. Allocating into the fresh null
            // record copies them into a new block, unlike the refused case where the target was
            // the same block.
            KIVOUSER changed = *user;
            changed.szDescription = const_cast<char *>(description);
            KIVOUSER *record = nullptr;
            rc = KIVOUserAlloc(&record, &changed);
            if (rc == 0)
                rc = KIVOUserSet(name, record);
            free(record);
        }
        free(user);
        _exit(rc == 0 ? 0 : 1);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    // The child must exit normally with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace

// Look-ups keep their handle open between calls; what another process or a hand edit changed
// in the meantime must still be seen.
TEST_F(UserRead, LookUpsSeeChangesMadeBetweenThemElsewhere)
{
    in_sandbox([] {
        EXPECT_EQ(get("alice").description, kAlice.description);
        change_in_other_process("alice", "Marketing");
        // Both the name look-up and the uid look-up see the other process's change, and a second
        // change is seen through an upper-case name.
        EXPECT_EQ(get("alice").description, "Marketing");
        KIVOUSER *user = nullptr;
        ASSERT_EQ(KIVOUserGetByUid(1026, &user), 0);
        EXPECT_STREQ(user->szDescription, "Marketing");
        free(user);
        change_in_other_process("alice", "Support");
        EXPECT_EQ(get("ALICE").description, "Support");
    });
}
