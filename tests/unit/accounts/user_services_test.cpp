// What a change of users brings in line: share lists, group members, the home folders, the FTP
// chroot list, the AFP guest module, the scheduler and the system daemon, and the names that
// events carry.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <sdk/eventlog.h>
#include <sdk/group.h>
#include <sdk/user.h>

#include "accounts_fixture.h"

namespace {

using namespace accounts_test;

constexpr const char *kChroot = "/usr/kivo/etc/ftpchroot.conf";
constexpr const char *kAfp = "/usr/kivo/etc/afpd.conf";

// The setup puts Alice in users, administrators and sales, and names her in the docs share's write
// list and, in lowercase, its read list. She is also in the FTP chroot list and has a home folder,
// and the AFP line uses the guest module. Each place a user change reaches therefore has a known
// start.
class UserServices : public AccountsTest {
public:
    void SetUp() override
    {
        AccountsTest::SetUp();
        if (IsSkipped())
            return;
        files.group = "root:x:0:\ndaemon:x:1:\nusers:x:100:admin,guest,Alice\nadministrators:x:101:admin,Alice\n"
                      "sales:x:65536:Alice,admin\n";
        files.smb_conf += "[docs]\n\tpath=\"/volume1/docs\"\n\tguest ok=\"no\"\n\twriteable=\"no\"\n\tinvalid users=\"guest\"\n"
                          "\twrite list=\"Alice,@sales\"\n\tread list=\"admin,alice\"\n";
        files.info = "runsamba=\"yes\"\nuserHomeEnable=\"yes\"\ncodepage=\"enu\"\n";
        write_account_files(sb(), files);
        sb().write(kChroot, "Alice\nadmin\n");
        sb().mkdir("/var/services/homes/Alice");
        sb().write(kAfp, "- -transall -uamlist uams_dhx.so,uams_guest.so -nosavepassword\n");
    }
};

// The record is passed from the stack without KIVOUserAlloc. expire defaults to -1; the guest test
// passes 1 to expire the account.
int set(const char *old_name, const char *name, const char *password, int expire = -1)
{
    KIVOUSER user{};
    user.szName = const_cast<char *>(name);
    user.szPassword = const_cast<char *>(password);
    user.uid = -1;
    user.gid = -1;
    user.expire = expire;
    return KIVOUserSet(old_name, &user);
}

// A child that reports whether signal came before the end marker (a higher signal of its kind).
pid_t signal_watcher(int signal, int end)
{
    // Both signals are blocked before fork, so the child inherits the mask and sigwait can take a
    // signal that arrived before it began waiting. The parent keeps the blocked mask as well.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigaddset(&set, end);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        int got = 0;
        // Exit 0 reports that the watched signal was the one taken; exit 1 reports that the end
        // marker was.
        sigwait(&set, &got);
        _exit(got == signal ? 0 : 1);
    }
    return pid;
}

bool saw_signal(pid_t watcher, int end)
{
    // end is sent after anything the library sent, so the exit status tells which signal was
    // taken. An abnormal exit or a nonzero status counts as not seen.
    kill(watcher, end);
    int status = -1;
    waitpid(watcher, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void write_pid(const char *path, pid_t pid)
{
    FILE *f = fopen(path, "w");
    fprintf(f, "%d\n", pid);
    fclose(f);
}

// The rename asks for "alice" although the account is Alice, so lookups ignore case. Group members
// keep their order and the home folder is moved. In the chroot list the renamed entry ends up
// after admin.
TEST_F(UserServices, ARenameReachesShareListsGroupsTheHomeAndTheFtpList)
{
    in_sandbox([] {
        KIVOUSER *alice = nullptr;
        ASSERT_EQ(KIVOUserGet("alice", &alice), 0);
        // The stored hash is passed back as the password, so only the name changes. On failure the
        // library's error code is printed in hex.
        ASSERT_EQ(set("alice", "alicia", alice->szPassword), 0) << std::hex << SLIBErrorGet();
        free(alice);
        SLIBSTRLIST *members = PslSLIBSzListAlloc(512);
        ASSERT_EQ(KIVOGroupListMember("sales", &members), 0);
        EXPECT_EQ(items(members), (std::vector<std::string>{"alicia", "admin"}));
        SLIBSzListFree(members);
        struct stat st {};
        EXPECT_EQ(stat("/var/services/homes/alicia", &st), 0);
        EXPECT_NE(stat("/var/services/homes/Alice", &st), 0);
    });
    const std::string smb = sb().read(kSmbConf);
    // Both the mixed-case Alice in the write list and the lowercase alice in the read list become
    // alicia. Each list comes back unquoted, with nobody at both ends.
    EXPECT_NE(smb.find("write list=nobody,alicia,@sales,nobody\n"), std::string::npos) << smb;
    EXPECT_NE(smb.find("read list=nobody,admin,alicia,nobody\n"), std::string::npos) << smb;
    EXPECT_NE(sb().read(kGroup).find("administrators:x:101:admin,alicia\n"), std::string::npos) << sb().read(kGroup);
    EXPECT_EQ(sb().read(kChroot), "admin\nalicia\n");
}

TEST_F(UserServices, ANewUserGetsItsOwnHomeAndTheSchedulerAndTheDaemonAreTold)
{
    // info_defaults changes after SetUp, so the account files are written again to take it in.
    files.info_defaults = "guestsupport=\"yes\"\nmaxaccounts=\"2048\"\nsupport_download=\"YES\"\n";
    write_account_files(sb(), files);
    sb().symlink("/etc", "/var/services/homes/eve"); // a link where eve's home would go
    in_sandbox([] {
        // A watcher child's pid goes into each pid file, so a signal the library sends to that pid
        // reaches the watcher. SIGUSR1 is expected for the scheduler and signal 47 for scemd, each
        // checked before its end marker.
        const pid_t scheduler = signal_watcher(SIGUSR1, SIGUSR2);
        const pid_t scemd = signal_watcher(47, 50);
        write_pid("/var/run/scheduler.pid", scheduler);
        write_pid("/var/run/scemd.pid", scemd);
        EXPECT_EQ(set(nullptr, "bob", "pw"), 0);
        EXPECT_TRUE(saw_signal(scheduler, SIGUSR2));
        EXPECT_TRUE(saw_signal(scemd, 50));
        struct stat st {};
        ASSERT_EQ(stat("/var/services/homes/bob", &st), 0);
        // The new user gets uid 1027, the next after Alice's 1026, and gid 100, the users group.
        // Its home is made with mode 0755.
        EXPECT_EQ(st.st_uid, 1027u);
        EXPECT_EQ(st.st_gid, 100u);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
        EXPECT_EQ(set(nullptr, "eve", "pw"), 0); // a home is there already: it is left alone
        // The link's target keeps root as its owner, so creating eve leaves the existing link
        // untouched, and eve is still created.
        ASSERT_EQ(stat("/etc", &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        KIVOUSER *eve = nullptr;
        EXPECT_EQ(KIVOUserGet("eve", &eve), 0);
        free(eve);
    });
}

TEST_F(UserServices, TheAfpGuestModuleFollowsTheGuestAccount)
{
    in_sandbox([] {
        KIVOUSER *guest = nullptr;
        ASSERT_EQ(KIVOUserGet("guest", &guest), 0);
        ASSERT_EQ(set("guest", "guest", guest->szPassword, 1), 0); // expired long ago
        free(guest);
    });
    // An expired guest swaps uams_guest.so for uams_noguest.so, and setting expire back to -1
    // restores it. The rest of the AFP line stays unchanged.
    EXPECT_EQ(sb().read(kAfp), "- -transall -uamlist uams_dhx.so,uams_noguest.so -nosavepassword\n");
    in_sandbox([] {
        KIVOUSER *guest = nullptr;
        ASSERT_EQ(KIVOUserGet("guest", &guest), 0);
        ASSERT_EQ(set("guest", "guest", guest->szPassword, -1), 0);
        free(guest);
    });
    EXPECT_EQ(sb().read(kAfp), "- -transall -uamlist uams_dhx.so,uams_guest.so -nosavepassword\n");
}

TEST_F(UserServices, EventsNameTheirUserAsTheUserDatabaseKnowsIt)
{
    // the C library finds no one: the name can only come from the user database
    sb().write("/etc/nsswitch.conf", "passwd: files\n");
    sb().write("/etc/kivolog.conf", "");
    in_sandbox([] {
        KIVOUSER *warm = nullptr;
        // Uid 1026 is looked up once while passwd still resolves through files. The switch file is
        // then replaced with a passwd entry that has no sources.
        ASSERT_EQ(KIVOUserGetByUid(1026, &warm), 0);
        free(warm);
        unlink("/etc/nsswitch.conf");
        FILE *f = fopen("/etc/nsswitch.conf", "w");
        fputs("passwd:\n", f);
        fclose(f);
        const pid_t pid = fork();
        if (pid == 0) {
            // The child logs as real and effective uid 1026 with no USERNAME in its environment.
            // Exit 2 means setresuid failed, 1 means logging failed and 3 means the earlier error
            // code was not kept; the parent accepts only status 0.
            unsetenv("USERNAME");
            if (setresuid(1026, 0, 0) != 0)
                _exit(2);
            // a failure's code, set before the event is logged, is still there after it
            SLIBErrorSet(ERR_SHARE_EXISTS, "caller", 7);
            if (KIVOLogSet(1, 1, 1, "x", nullptr, nullptr, nullptr) != 0)
                _exit(1);
            _exit(SLIBErrorGet() == ERR_SHARE_EXISTS && SLIBErrorLineGet() == 7 ? 0 : 3);
        }
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_EQ(status, 0);
        std::string user;
        // The callback overwrites the string for each record, so after enumeration it holds the
        // last record's user. Alice is expected: the name stored for uid 1026.
        KIVOLogEnum(
            "/var/log/kivosys.log",
            [](const KIVOLOGRECORD *r, void *context) {
                *static_cast<std::string *>(context) = r->user.text;
                return 0;
            },
            &user);
        EXPECT_EQ(user, "Alice");
    });
}

} // namespace
