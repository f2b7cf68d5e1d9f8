// The mail tests' appliance: settings, templates, the SMTP client library built here at
// /lib/libkivosmtp.so, and, inside the sandbox, a real SMTP server on the sandbox's loopback.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sdk/strhash.h>

#include "sandbox_fixture.h"

namespace mailtest {

inline constexpr const char kFirst[] = "admin@example.test";
inline constexpr const char kSecond[] = "ops@example.test";
inline constexpr int kPort = 2525;

struct MailSettings {
    std::string server = "127.0.0.1";
    int port = kPort;
    bool auth = false;
    std::string user = "mailer";
    std::string pass = "s3cret";
    bool ssl = false;
    std::string mail1 = kFirst;
    std::string mail2;
    std::map<std::string, std::string> more;  // other keys of /etc/kivoinfo.conf
};

// A received message, as the server wrote it.
struct Received {
    std::string mail_from, auth, tls, subject, from, to, body;
    std::vector<std::string> rcpt, headers;
};

// How the test server talks.
struct ServerMode {
    std::string mode = "plain";  // plain, smtps or starttls
    bool auth = false;
    std::string user = "mailer";
    std::string pass = "s3cret";
};

class MailTest : public storalis::test::SandboxFixture {
public:
    void SetUp() override;
    void settings(const MailSettings &mail, const std::string &company = "Acme");
    void templates(const std::string &text);
    // Two addressed interfaces (eth0 192.168.1.10, eth1 10.0.0.5) through the kernel simulator.
    void two_interfaces();
};

// The standard template file, with a tag of every kind.
extern const char kTemplates[];

// --- inside the sandbox ---
void loopback_up();
int listen_on(int port);
pid_t start_server(int listen_fd, const ServerMode &mode);
void make_certificate();
// Runs send (which starts a mail) and waits until the sending process has ended; its wait status.
int run_and_wait(const std::function<void()> &send, pid_t server);
// Whether a process here may become the reaper of its orphans (qemu-user refuses the request).
bool can_reap_orphans();

// Mail is sent by an orphan, which a test waits for as its reaper: where that is refused, a test
// that sends skips.
#define SKIP_UNLESS_ORPHANS_CAN_BE_REAPED()                                                          \
    do {                                                                                             \
        if (!mailtest::can_reap_orphans())                                                           \
            GTEST_SKIP() << "a process may not reap its orphans here (PR_SET_CHILD_SUBREAPER is "     \
                            "refused, as under qemu-user), and mail is sent by an orphan";           \
    } while (0)
// Sends and waits until the sending process has ended; its wait status.
int send_and_wait(const char *tag, const SLIBSTRHASH *placeholders, const char *override, pid_t server);
std::vector<Received> received();
std::vector<std::string> event_calls();

}  // namespace mailtest
