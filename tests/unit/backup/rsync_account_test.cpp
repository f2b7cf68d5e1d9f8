// The rsync server accounts: "auth users" of /etc/rsyncd.conf and /etc/rsyncd.secrets, checked
// by a real rsync daemon on the sandbox's loopback and a real rsync client.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sdk/backup.h>
#include <sdk/error.h>
#include <sdk/internal/toolkit.h>

#include "sandbox_fixture.h"

namespace {

using storalis::test::SandboxFixture;

// Paths and port seen inside the sandbox. SetUp replaces kScript with a fake tool, so the
// library's calls to it are recorded instead of run.
constexpr const char *kConf = "/etc/rsyncd.conf";
constexpr const char *kSecrets = "/etc/rsyncd.secrets";
constexpr const char *kScript = "/usr/kivo/etc/rc.d/S84rsyncd.sh";
constexpr int kPort = 8730;

// The daemon's settings and one writable module, without accounts yet.
constexpr const char *kDaemonConf = "pid file = /tmp/rsyncd.pid\n"
                                    "use chroot = no\n"
                                    "uid = root\n"
                                    "gid = root\n"
                                    "strict modes = yes\n"
                                    "[backup]\n"
                                    "\tpath = /volume1/backup\n"
                                    "\tread only = no\n";

// Fixture for the rsync account tests. When the sandbox is skipped, SetUp returns before faking
// the script, so nothing else is prepared.
class RsyncAccount : public SandboxFixture {
public:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        if (IsSkipped())
            return;
        // Each later call to the script is recorded, and tool_calls returns those calls as
        // argument lists.
        sb().fake_tool(kScript);
    }

    // Owner, group and permission bits of one file, compared as a whole through the defaulted ==.
    struct Owner {
        uid_t uid;
        gid_t gid;
        mode_t mode;
        bool operator==(const Owner &) const = default;
    };
    Owner owner(const char *path) const
    {
        struct stat st {};
        // Stats the file through its host path, so the check runs from outside the sandbox after
        // the test body has finished.
        EXPECT_EQ(stat(sb().host_path(path).c_str(), &st), 0) << path;
        // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
        // type.
        return {st.st_uid, st.st_gid, st.st_mode & 07777};
    }
};

void loopback_up()
{
    slib::Fd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    ASSERT_EQ(ioctl(sock.get(), SIOCGIFFLAGS, &request), 0) << std::strerror(errno);
    request.ifr_flags |= IFF_UP;
    ASSERT_EQ(ioctl(sock.get(), SIOCSIFFLAGS, &request), 0) << std::strerror(errno);
}

bool port_open()
{
    slib::Fd sock(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(sock.get(), reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
}

// The real daemon, reading the configuration the library keeps (again at every connection).
pid_t start_daemon()
{
    // --no-detach keeps the daemon in this child, so the returned pid is the daemon itself and the
    // kill and waitpid at the end reach it.
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/usr/bin/rsync", "rsync", "--daemon", "--no-detach", "--config=/etc/rsyncd.conf",
              ("--port=" + std::to_string(kPort)).c_str(), "--address=127.0.0.1", "--log-file=/tmp/rsyncd.log",
              static_cast<char *>(nullptr));
        // This line is reached only if execl fails. _exit leaves the child without running the
        // parent's exit handlers.
        _exit(127);
    }
    // Ready when it accepts connections; the sandbox's time-out bounds the wait.
    while (!port_open())
        usleep(10000);
    return pid;
}

// Whether a real client with this account and secret copies a file into the module.
bool copies(const char *account, const char *secret, const char *file)
{
    // The rsync client reads its secret from RSYNC_PASSWORD, so no prompt appears. Each call
    // overwrites the value.
    setenv("RSYNC_PASSWORD", secret, 1);
    slib::RunOptions quiet;
    quiet.quiet = true;
    const std::string source = std::string("/tmp/") + file;
    // Creates an empty source file only if it is missing. The "e" in the mode asks for
    // close-on-exec.
    if (access(source.c_str(), F_OK) != 0)
        slib::File(std::fopen(source.c_str(), "we"));
    const auto copied = slib::run_program({"/usr/bin/rsync", "--port=" + std::to_string(kPort), source,
                                           std::string("rsync://") + account + "@127.0.0.1/backup/"},
                                          quiet);
    // Success needs both the client's exit status and the file appearing in the module directory.
    // Every call in a test uses its own file name, so an earlier copy cannot make a later refusal
    // look like success.
    return copied.succeeded() && access((std::string("/volume1/backup/") + file).c_str(), F_OK) == 0;
}

// Thin wrapper: the operation chooses whether old_name, new_name or secret are used.
int account(const char *old_name, const char *new_name, const char *secret, int operation)
{
    return KIVONetBackupSetServerPasswd(old_name, new_name, secret, operation);
}

TEST_F(RsyncAccount, TheDaemonLetsInExactlyTheAccountsTheLibraryKeeps)
{
    sb().write(kConf, kDaemonConf);
    sb().mkdir("/volume1/backup");
    in_sandbox([] {
        loopback_up();
        const pid_t daemon = start_daemon();

        // "admin" is stored as the account root: later "root" with "rootpw" gets in, and the final
        // configuration lists root.
        EXPECT_EQ(account(nullptr, "admin", "rootpw", KIVO_RSYNC_ACCOUNT_ADD), 0);
        EXPECT_EQ(account(nullptr, "rsync", "pw1", KIVO_RSYNC_ACCOUNT_ADD), 0);
        EXPECT_TRUE(copies("rsync", "pw1", "a"));
        EXPECT_FALSE(copies("rsync", "wrong", "b"));
        EXPECT_FALSE(copies("nobody", "pw1", "c"));

        // CHANGE renames the account and sets its secret in one call. The old name with the old
        // secret stops working.
        EXPECT_EQ(account("rsync", "backup", "pw2", KIVO_RSYNC_ACCOUNT_CHANGE), 0);
        EXPECT_FALSE(copies("rsync", "pw1", "d"));
        EXPECT_TRUE(copies("backup", "pw2", "e"));

        EXPECT_EQ(account("backup", nullptr, nullptr, KIVO_RSYNC_ACCOUNT_DELETE), 0);
        EXPECT_FALSE(copies("backup", "pw2", "f"));
        EXPECT_TRUE(copies("root", "rootpw", "g"));

        // Without accounts nobody gets in, not even without one.
        EXPECT_EQ(account("admin", nullptr, nullptr, KIVO_RSYNC_ACCOUNT_DELETE), 0);
        EXPECT_FALSE(copies("root", "rootpw", "h"));
        EXPECT_FALSE(copies("nobody", "any", "i"));

        // Stops and reaps the daemon before the sandbox ends.
        kill(daemon, SIGTERM);
        waitpid(daemon, nullptr, 0);
    });
    EXPECT_EQ(sb().read(kConf), std::string(kDaemonConf) + "auth users = root\nsecrets file = /etc/rsyncd.secrets\n");
    EXPECT_EQ(sb().read(kSecrets), "");
    // uid 0, gid 25 and mode 0640 leave others without access, which "strict modes = yes" in
    // kDaemonConf requires of the secrets file.
    EXPECT_EQ(owner(kSecrets), (Owner{0, 25, 0640}));
    const auto calls = sb().tool_calls(kScript);
    // Five account calls produce ten script calls. Only the first pair is checked here, and it is
    // stop then start.
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls[0], std::vector<std::string>{"stop"});
    EXPECT_EQ(calls[1], std::vector<std::string>{"start"});
}

TEST_F(RsyncAccount, ChangesKeepOneLinePerAccountAndTheFilesPrivate)
{
    // The secrets file holds a lookalike name (xroot), two lines for rsync, a comment and mode
    // 0644. The test checks how each of these comes out.
    sb().write(kConf, "uid = root\nauth users = root\nsecrets file = /etc/rsyncd.secrets\n", 0600);
    sb().write(kSecrets, "xroot:other\nroot:old\nrsync:stale\n# comment\nrsync:staler\n", 0644);
    in_sandbox([] {
        char secret[64] = {};
        // "admin" reads root's line, not xroot's, so a name must match whole rather than as a
        // suffix.
        EXPECT_EQ(KIVONetBackupGetServerPasswd("admin", secret, sizeof(secret)), 0);
        EXPECT_STREQ(secret, "old");
        EXPECT_EQ(account("admin", "admin", "new", KIVO_RSYNC_ACCOUNT_CHANGE), 0);
        EXPECT_EQ(account(nullptr, "rsync", "fresh", KIVO_RSYNC_ACCOUNT_ADD), 0);
        EXPECT_EQ(KIVONetBackupGetServerPasswd("rsync", secret, sizeof(secret)), 0);
        EXPECT_STREQ(secret, "fresh");
        // "fresh" needs 6 bytes with its terminator, so a capacity of 5 fails with
        // ERR_BUFFER_TOO_SMALL.
        EXPECT_EQ(KIVONetBackupGetServerPasswd("rsync", secret, 5), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BUFFER_TOO_SMALL);
        EXPECT_EQ(KIVONetBackupGetServerPasswd("guest", secret, sizeof(secret)), -1);
    });
    EXPECT_EQ(sb().read(kConf), "uid = root\nauth users = root,rsync\nsecrets file = /etc/rsyncd.secrets\n");
    // root's line changes in place. The two rsync lines become one at the first one's position.
    // The comment and xroot stay as they were.
    EXPECT_EQ(sb().read(kSecrets), "xroot:other\nroot:new\nrsync:fresh\n# comment\n");
    // The secrets file comes back as 0/25/0640 although it was given 0644. The configuration keeps
    // its own 0600.
    EXPECT_EQ(owner(kSecrets), (Owner{0, 25, 0640}));
    EXPECT_EQ(sb().mode(kConf), 0600u);
    EXPECT_TRUE(logged_around("KIVONetBackupGetServerPasswd(", "):can not get rsync server password! ")) << all_messages();
}

TEST_F(RsyncAccount, RenamesKeepEachAccountListedOnceUnderItsNewName)
{
    sb().write(kConf, "auth users = root, rsync backup\nsecrets file = /etc/rsyncd.secrets\n");
    sb().write(kSecrets, "root:a\nrsync:b\nbackup:c\n", 0640);
    in_sandbox([] {
        // Renaming backup to root merges it into the existing root entry: root stays listed once
        // and its secret becomes C. Adding "Root" appends its own secrets line but no new list
        // entry, because the list already holds root when case is ignored.
        EXPECT_EQ(account("rsync", "RSYNC", "B", KIVO_RSYNC_ACCOUNT_CHANGE), 0);
        EXPECT_EQ(account("backup", "root", "C", KIVO_RSYNC_ACCOUNT_CHANGE), 0);
        EXPECT_EQ(account(nullptr, "Root", "D", KIVO_RSYNC_ACCOUNT_ADD), 0);
    });
    EXPECT_EQ(sb().read(kConf), "auth users = root,RSYNC\nsecrets file = /etc/rsyncd.secrets\n");
    EXPECT_EQ(sb().read(kSecrets), "root:C\nRSYNC:B\nRoot:D\n");
}

TEST_F(RsyncAccount, ADeletedAccountListedTwiceIsListedNoMore)
{
    // rsync appears twice, once as RSYNC. Deleting rsync removes both, so the list match ignores
    // case.
    sb().write(kConf, "auth users = root, rsync,RSYNC backup\nsecrets file = /etc/rsyncd.secrets\n");
    sb().write(kSecrets, "root:a\nrsync:b\nbackup:c\n", 0640);
    in_sandbox([] { EXPECT_EQ(account("rsync", nullptr, nullptr, KIVO_RSYNC_ACCOUNT_DELETE), 0); });
    EXPECT_EQ(sb().read(kConf), "auth users = root,backup\nsecrets file = /etc/rsyncd.secrets\n");
    EXPECT_EQ(sb().read(kSecrets), "root:a\nbackup:c\n");
}

// name becomes the gtest parameter name through the lambda at the end of the instantiation.
struct RefusedCase {
    const char *name;
    const char *old_name;
    const char *new_name;
    const char *secret;
    int operation;
};

// Parameterised fixture that reuses RsyncAccount's SetUp, so the script is faked for each case.
class RsyncAccountRefused : public RsyncAccount, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RsyncAccountRefused, LeavesTheFilesAndTheDaemonAlone)
{
    const RefusedCase &c = GetParam();
    constexpr const char *conf = "auth users = root\nsecrets file = /etc/rsyncd.secrets\n";
    sb().write(kConf, conf);
    sb().write(kSecrets, "root:pw\n", 0640);
    in_sandbox([&] {
        EXPECT_EQ(account(c.old_name, c.new_name, c.secret, c.operation), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    });
    EXPECT_EQ(sb().read(kConf), conf);
    EXPECT_EQ(sb().read(kSecrets), "root:pw\n");
    // No script calls means a refused request does not restart the daemon.
    EXPECT_TRUE(sb().tool_calls(kScript).empty());
    EXPECT_TRUE(logged_around("net_backup_set_server_passwd.cpp KIVONetBackupSetServerPasswd(", ") : bad parameters"))
        << all_messages();
}

// Refused names contain characters that separate entries in the list or the secrets file (colon,
// comma, blank, line ends), start with @, # or ;, are empty, or have 15 characters. Refused
// secrets contain those separators, are empty or are missing. Operation 4 is refused as unknown.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RsyncAccountRefused,
    ::testing::Values(RefusedCase{"name_with_colon", nullptr, "a:b", "pw", KIVO_RSYNC_ACCOUNT_ADD},
                      RefusedCase{"name_with_comma", nullptr, "a,b", "pw", KIVO_RSYNC_ACCOUNT_ADD},
                      RefusedCase{"name_with_blank", nullptr, "a b", "pw", KIVO_RSYNC_ACCOUNT_ADD},
                      RefusedCase{"name_with_line_feed", nullptr, "a\nb:pw", "pw", KIVO_RSYNC_ACCOUNT_ADD},
                      RefusedCase{"name_with_return", nullptr, "a\r", "pw", KIVO_RSYNC_ACCOUNT_ADD},
                      RefusedCase{"group_name", nullptr, "@staff", "pw", KIVO_RSYNC_ACCOUNT_ADD},
                      RefusedCase{"comment_name", nullptr, "#a", "pw", KIVO_RSYNC_ACCOUNT_ADD},
                      // The secrets reader takes ";" as a comment too: the secret would not read back.
                      RefusedCase{"semicolon_comment_name", nullptr, ";a", "pw", KIVO_RSYNC_ACCOUNT_ADD},
                      RefusedCase{"empty_name", nullptr, "", "pw", KIVO_RSYNC_ACCOUNT_ADD},
                      RefusedCase{"name_beyond_its_key", nullptr, "fifteen_chars__", "pw", KIVO_RSYNC_ACCOUNT_ADD},
                      RefusedCase{"secret_with_line_feed", nullptr, "rsync", "pw\nevil:pw", KIVO_RSYNC_ACCOUNT_ADD},
                      RefusedCase{"secret_with_return", nullptr, "rsync", "pw\r", KIVO_RSYNC_ACCOUNT_ADD},
                      RefusedCase{"secret_with_colon", nullptr, "rsync", "a:b", KIVO_RSYNC_ACCOUNT_ADD},
                      RefusedCase{"secret_with_comma", nullptr, "rsync", "a,b", KIVO_RSYNC_ACCOUNT_ADD},
                      RefusedCase{"empty_secret", nullptr, "rsync", "", KIVO_RSYNC_ACCOUNT_ADD},
                      RefusedCase{"add_without_secret", nullptr, "rsync", nullptr, KIVO_RSYNC_ACCOUNT_ADD},
                      RefusedCase{"change_without_old", nullptr, "rsync", "pw", KIVO_RSYNC_ACCOUNT_CHANGE},
                      RefusedCase{"change_to_bad_name", "rsync", "a,root", "pw", KIVO_RSYNC_ACCOUNT_CHANGE},
                      RefusedCase{"delete_without_old", nullptr, nullptr, nullptr, KIVO_RSYNC_ACCOUNT_DELETE},
                      RefusedCase{"delete_bad_name", "root,rsync", nullptr, nullptr, KIVO_RSYNC_ACCOUNT_DELETE},
                      RefusedCase{"unknown_operation", "rsync", "rsync", "pw", 4}),
    [](const ::testing::TestParamInfo<RefusedCase> &param) { return param.param.name; });

// The sandbox has no secrets file, so deleting a secret fails at stat with ERR_STAT_FAILED. A null
// name also returns -1, but its error code is not checked.
TEST_F(RsyncAccount, DeletingASecretNeedsTheFile)
{
    in_sandbox([] {
        EXPECT_EQ(NetBackupDelSecret("rsync"), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_STAT_FAILED);
        EXPECT_EQ(NetBackupDelSecret(nullptr), -1);
    });
    EXPECT_TRUE(logged_containing("NetBackupDelSecret(")) << all_messages();
}

} // namespace
