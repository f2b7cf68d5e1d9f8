/*
 * Prepares and drives the mail tests' sandbox. SetUp installs the SMTP client library, the Python
 * SMTP server script and the template file, and settings, templates and two_interfaces write the
 * configuration and network state the mail code reads. Inside the sandbox a test brings loopback
 * up, opens a listening socket with listen_on and hands that descriptor to start_server, which
 * execs the Python server so that it writes each message under /tmp/mail. make_certificate makes
 * the key and certificate files whose paths the server is always given. run_and_wait starts a send
 * and reaps the orphaned sender as subreaper, after which received and event_calls read back what
 * the server wrote and what the system event log holds.
 */
#include "mail_fixture.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sdk/eventlog.h>
#include <sdk/internal/toolkit.h>
#include <sdk/mail.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace mailtest {

using storalis::test::host_file;

// Sections start at a "[Tag]" line. AddressBlocked uses every placeholder, NoSubject has no
// Subject line, and Injected has a Subject whose text holds a bare \r followed by a Bcc: field,
// with a Bcc line in the body after it, to show what reaches the message headers.
const char kTemplates[] =
    "[AddressBlocked]\n"
    "Subject: Alert from %HOSTNAME% about %CLIENT_IP%\n"
    "\n"
    "Dear admin,\n"
    "Host %HOSTNAME% of %COMPANY_NAME% at %IP_ADDR% (%HTTP_URL%) on %DATE% %TIME%: client %CLIENT_IP%.\n"
    "[NoSubject]\n"
    "Hello %CLIENT_IP%\n"
    "[Injected]\n"
    "Subject: Hi\rBcc: evil@x.test   \r\n"
    "Bcc: evil@x.test\n";

namespace {

std::string yes_no(bool on) { return on ? "yes" : "no"; }


// The map yields its keys in sorted order; each value is written inside double quotes with no
// escaping, one key per line.
std::string key_lines(const std::map<std::string, std::string> &keys)
{
    std::string text;
    for (const auto &[key, value] : keys)
        text += key + "=\"" + value + "\"\n";
    return text;
}

}  // namespace

void MailTest::SetUp()
{
    SandboxFixture::SetUp();
    if (IsSkipped())
        return;
    sb().install("/lib/libkivosmtp.so", host_file(KIVOSMTP_PATH), 0755);
    sb().write("/tmp/smtp_server.py", host_file(STORALIS_SOURCE_DIR "/tests/unit/mail/smtp_server.py"));
    templates(kTemplates);
}

void MailTest::settings(const MailSettings &mail, const std::string &company)
{
    std::map<std::string, std::string> keys = {
        {"eventsmtp", mail.server},      {"eventport", std::to_string(mail.port)}, {"eventauth", yes_no(mail.auth)},
        {"eventuser", mail.user},        {"eventpass", mail.pass},                 {"eventusessl", yes_no(mail.ssl)},
        {"eventmail1", mail.mail1},      {"eventmail2", mail.mail2},               {"maillang", "enu"}};
    // Assigning through operator[] lets entries in more replace the defaults above; for example,
    // {"eventauth", "YES"} replaces "no".
    for (const auto &[key, value] : mail.more)
        keys[key] = value;
    sb().write("/etc/kivoinfo.conf", key_lines(keys));
    // The company name is written as mailfrom in the defaults file, not in /etc/kivoinfo.conf.
    sb().write("/etc.defaults/kivoinfo.conf", key_lines({{"mailfrom", company}}));
}

void MailTest::templates(const std::string &text)
{
    sb().write("/usr/kivo/kivoman/webman/texts/enu/mails", text);
}

void MailTest::two_interfaces()
{
    // /proc/net/dev keeps its two header lines and lists eth1 before eth0, while the simulator
    // state gives each interface its flags and address.
    sb().write("/proc/net/dev",
               "Inter-|   Receive\n face |bytes\n    lo: 0 0\n  eth1: 0 0\n  eth0: 0 0\n");
    sb().write(storalis::test::kSimStatePath,
               "net lo flags=up,loopback,running mtu=65536 addr=127.0.0.1 netmask=255.0.0.0\n"
               "net eth0 flags=up,broadcast,running mtu=1500 addr=192.168.1.10 netmask=255.255.255.0\n"
               "net eth1 flags=up,broadcast,running mtu=1500 addr=10.0.0.5 netmask=255.255.0.0\n");
}

void loopback_up()
{
    // The flags are read first and then written back with IFF_UP added, so the other flags of lo
    // are kept.
    slib::Fd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    ASSERT_EQ(ioctl(sock.get(), SIOCGIFFLAGS, &request), 0) << std::strerror(errno);
    request.ifr_flags |= IFF_UP;
    ASSERT_EQ(ioctl(sock.get(), SIOCSIFFLAGS, &request), 0) << std::strerror(errno);
}

int listen_on(int port)
{
    // The socket is made without SOCK_CLOEXEC, so it stays open across the execv in start_server,
    // where the server receives its number through --fd.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    // SO_REUSEADDR lets the port be bound again while connections from an earlier run are still
    // closing.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0) << std::strerror(errno);
    EXPECT_EQ(listen(fd, 16), 0) << std::strerror(errno);
    return fd;
}

pid_t start_server(int listen_fd, const ServerMode &mode)
{
    // The server writes each message into /tmp/mail, and received reads it back from there.
    std::filesystem::create_directories("/tmp/mail");
    std::vector<std::string> argv = {"/usr/bin/python3", "/tmp/smtp_server.py", "--fd", std::to_string(listen_fd),
                                     "--out", "/tmp/mail", "--mode", mode.mode,
                                     "--cert", "/tmp/cert.pem", "--key", "/tmp/key.pem"};
    // Credentials are passed only when the mode asks for authentication; the certificate and key
    // paths are always passed.
    if (mode.auth)
        argv.insert(argv.end(), {"--user", mode.user, "--password", mode.pass});
    const pid_t pid = fork();
    if (pid == 0) {
        // The char pointers point into argv's own strings, which outlive execv because the child
        // only execs or exits.
        std::vector<char *> args;
        for (std::string &arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        // _exit with 127 ends a child whose exec failed without running the parent's exit handlers
        // or flushing its buffers twice.
        _exit(127);
    }
    return pid;
}

void make_certificate()
{
    slib::RunOptions quiet;
    quiet.quiet = true;
    const auto made = slib::run_program(
        {"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "/tmp/key.pem", "-out",
         "/tmp/cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
        quiet);
    ASSERT_TRUE(made.succeeded());
    // The throw-away certificate is the sandbox's only trusted one.
    std::filesystem::create_directories("/etc/ssl/certs");
    // Overwriting the CA bundle makes this certificate the only one a verifying client there
    // accepts.
    std::filesystem::copy_file("/tmp/cert.pem", "/etc/ssl/certs/ca-certificates.crt",
                               std::filesystem::copy_options::overwrite_existing);
}

bool can_reap_orphans()
{
    // The probe runs in a child so that the calling process does not become a subreaper itself;
    // exit status 0 means prctl was accepted.
    const pid_t child = fork();
    if (child == 0)
        _exit(prctl(PR_SET_CHILD_SUBREAPER, 1) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int send_and_wait(const char *tag, const SLIBSTRHASH *placeholders, const char *override, pid_t server)
{
    // The last argument to KIVOMailSendMessage is 0.
    return run_and_wait([&] { KIVOMailSendMessage(tag, placeholders, override, 0); }, server);
}

int run_and_wait(const std::function<void()> &send, pid_t server)
{
    // The sender is orphaned at once; as subreaper this process gets it and can wait for its end.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        ADD_FAILURE() << "cannot wait for the sender: " << std::strerror(errno);
        return -1;
    }
    send();
    // waitpid(-1) is retried on EINTR; the first child to end that is not the server is taken as
    // the sender and its wait status returned, other failures such as ECHILD give -1, and the
    // server ending first is a test failure.
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended < 0 && errno == EINTR)
            continue;
        if (ended < 0 || ended != server)
            return ended < 0 ? -1 : status;
        ADD_FAILURE() << "the SMTP server ended";
        return -1;
    }
}

std::vector<Received> received()
{
    std::vector<Received> all;
    if (!std::filesystem::exists("/tmp/mail"))
        return all;
    std::vector<std::filesystem::path> files;
    // Files ending in .part are skipped, and the rest are sorted by name so messages come back in
    // a stable order.
    for (const auto &entry : std::filesystem::directory_iterator("/tmp/mail"))
        if (entry.path().extension() != ".part")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto &path : files) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        const std::string whole = text.str();
        Received mail;
        const size_t body = whole.find("\nbody=");
        // The 6 skips the length of "\nbody="; everything after it is the body, line ends
        // included.
        mail.body = body == std::string::npos ? "" : whole.substr(body + 6);
        // When there is no body marker, substr(0, npos) takes the whole text as header lines.
        std::istringstream lines(whole.substr(0, body));
        std::string line;
        std::map<std::string, std::string *> fields = {{"mail_from", &mail.mail_from}, {"auth", &mail.auth},
                                                       {"tls", &mail.tls},             {"subject", &mail.subject},
                                                       {"from", &mail.from},           {"to", &mail.to}};
        // rcpt and header lines may repeat and are collected in order; a single-valued key seen
        // twice keeps the later value, and unknown keys are dropped.
        while (std::getline(lines, line)) {
            const std::string key = line.substr(0, line.find('='));
            const std::string value = line.substr(key.size() + 1);
            if (key == "rcpt")
                mail.rcpt.push_back(value);
            else if (key == "header")
                mail.headers.push_back(value);
            else if (fields.count(key))
                *fields[key] = value;
        }
        all.push_back(mail);
    }
    return all;
}

// The system event log as "class|severity|code|text1|text2|text3|text4" lines, oldest first.
std::vector<std::string> event_calls()
{
    // Each record read from /var/log/kivosys.log becomes a line in the recorder's shape, with the
    // class written as 1 and the code as eight hex digits.
    std::vector<std::string> calls;
    KIVOLogEnum(
        "/var/log/kivosys.log",
        [](const KIVOLOGRECORD *record, void *context) {
            char code[16];
            std::snprintf(code, sizeof(code), "0x%08X", record->eventCode);
            std::string line = "1|" + std::to_string(record->severity) + "|" + code;
            for (const KIVOLOGTEXT &text : record->text)
                line += std::string("|") + text.text;
            static_cast<std::vector<std::string> *>(context)->push_back(line);
            return 0;
        },
        &calls);
    return calls;
}

}  // namespace mailtest
