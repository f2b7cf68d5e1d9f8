// Sending a notification mail end to end: the library's child process, the SMTP client library
// built here, and a real SMTP server on the sandbox's loopback.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sdk/mail.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "mail_fixture.h"

namespace mailtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

struct HashFree {
    void operator()(SLIBSTRHASH *hash) const { SLIBSzHashFree(hash); }
};
using Hash = std::unique_ptr<SLIBSTRHASH, HashFree>;

Hash client_ip(const std::string &value)
{
    SLIBSTRHASH *hash = SLIBSzHashAlloc(512);
    SLIBSzHashSetValue(&hash, "%CLIENT_IP%", value.c_str());
    return Hash(hash);
}

const std::vector<std::string> kHeaders = {"Date", "From", "To", "Subject", "MIME-Version", "Content-Type",
                                           "Content-Transfer-Encoding"};

// Sends with login on, a second recipient and extra settings, then checks the envelope, the
// headers and the filled body as the loopback server recorded them.
TEST_F(MailTest, SendsTheFilledTemplateToBothRecipientsWithAuth)
{
    SKIP_UNLESS_ORPHANS_CAN_BE_REAPED();
    MailSettings mail;
    mail.auth = true;
    mail.mail2 = kSecond;
    // admin_port becomes the port of every URL in the body, and ddns_update with ddns_select picks
    // the [dyn1] section written below, whose hostname is the third URL.
    mail.more = {{"admin_port", "5001"}, {"ddns_update", "yes"}, {"ddns_select", "dyn1"}};
    settings(mail);
    two_interfaces();
    sb().write("/etc/ddns.conf", "[dyn1]\n\thostname=\"nas.example.net\"\n\tusername=\"u\"\n\tpasswd=\"p\"\n");
    in_sandbox([] {
        // The length 10 is exactly strlen("nas1.local"). The subject and From expected below use
        // only "nas1", the part before the first dot.
        sethostname("nas1.local", 10);
        loopback_up();
        // The server must be listening before the send starts, because the child process connects
        // to kPort straight away.
        const pid_t server = start_server(listen_on(kPort), {.auth = true});
        // The wrapper keeps the placeholder hash alive until the lambda ends, past the send that
        // reads it.
        Hash placeholders = client_ip("203.0.113.9");
        EXPECT_EQ(send_and_wait("AddressBlocked", placeholders.get(), nullptr, server), 0);
        const auto mails = received();
        ASSERT_THAT(mails, SizeIs(1));
        const Received &got = mails[0];
        EXPECT_EQ(got.mail_from, kFirst);
        // The envelope lists the second address before the first, so the order of recipients is
        // part of the contract.
        EXPECT_THAT(got.rcpt, ElementsAre(kSecond, kFirst));
        // The server records the login as user and password joined by a colon.
        EXPECT_EQ(got.auth, "mailer:s3cret");
        EXPECT_EQ(got.subject, "Alert from nas1 about 203.0.113.9");
        EXPECT_EQ(got.from, std::string("nas1 - Acme <") + kFirst + ">");
        EXPECT_EQ(got.to, std::string(kSecond) + ", " + kFirst);
        // Comparing the whole vector means that an added header, such as an injected Bcc, or a
        // change in header order fails the test.
        EXPECT_EQ(got.headers, kHeaders);
        EXPECT_TRUE(std::regex_search(
            got.body, std::regex("^Dear admin,\r\nHost nas1 of Acme at 192\\.168\\.1\\.10, 10\\.0\\.0\\.5 "
                                 "\\(http://192\\.168\\.1\\.10:5001/, http://10\\.0\\.0\\.5:5001/, "
                                 "http://nas\\.example\\.net:5001/\\) on \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d: "
                                 "client 203\\.0\\.113\\.9\\.\r\n$")))
            << ::testing::PrintToString(got.body);
        // A temporary file named tempmail.* left in /tmp after the send fails this check.
        for (const auto &entry : std::filesystem::directory_iterator("/tmp"))
            EXPECT_THAT(entry.path().filename().string(), Not(::testing::StartsWith("tempmail.")));
        // A delivered mail reports nothing to the event log, while each failure case below expects
        // exactly one call.
        EXPECT_THAT(event_calls(), IsEmpty());
    });
}

// mode selects how the test server speaks TLS, and port is used both in the settings and for the
// listener.
struct TlsCase {
    const char *mode;
    int port;
};

class MailTls : public MailTest, public ::testing::WithParamInterface<TlsCase> {};

TEST_P(MailTls, SendsOverTlsWithAuth)
{
    SKIP_UNLESS_ORPHANS_CAN_BE_REAPED();
    MailSettings mail;
    mail.auth = true;
    mail.ssl = true;
    mail.port = GetParam().port;
    settings(mail);
    in_sandbox([] {
        loopback_up();
        make_certificate();
        // GetParam is static in WithParamInterface, which is why the lambda can call it without
        // capturing anything.
        const pid_t server = start_server(listen_on(GetParam().port), {.mode = GetParam().mode, .auth = true});
        EXPECT_EQ(send_and_wait("AddressBlocked", nullptr, nullptr, server), 0);
        const auto mails = received();
        // On failure the event calls are printed, so the reason the send gave up is shown next to
        // the empty mailbox.
        ASSERT_THAT(mails, SizeIs(1)) << "events: " << ::testing::PrintToString(event_calls());
        EXPECT_EQ(mails[0].tls, "yes");
        EXPECT_EQ(mails[0].auth, "mailer:s3cret");
        EXPECT_THAT(mails[0].rcpt, ElementsAre(kFirst));
    });
}

// Each mode is paired with its usual port: implicit TLS on 465 and STARTTLS on 587. The name
// generator turns the mode into the test name suffix.
INSTANTIATE_TEST_SUITE_P(Modes, MailTls,
                         ::testing::Values(TlsCase{"smtps", 465}, TlsCase{"starttls", 587}),
                         [](const auto &param_info) { return std::string(param_info.param.mode); });

// With server_up false nothing listens, so the connection fails. With it true, the server accepts
// the connection but the wrong password set below is rejected at login.
struct FailureCase {
    const char *name;
    bool server_up;
};

class MailFailure : public MailTest, public ::testing::WithParamInterface<FailureCase> {};

// The server is down, or refuses the login: the reason reaches the system event log and the system
// log, and the password appears in neither.
TEST_P(MailFailure, ReportsTheErrorWithoutThePassword)
{
    SKIP_UNLESS_ORPHANS_CAN_BE_REAPED();
    MailSettings mail;
    mail.auth = true;
    mail.pass = "Wr0ngPass!";
    settings(mail);
    in_sandbox([] {
        loopback_up();
        // -1 stands for no server process, and send_and_wait is given it as the server pid.
        const pid_t server = GetParam().server_up ? start_server(listen_on(kPort), {.auth = true}) : -1;
        // The status is 0 even though delivery fails: the error is reported through the event log
        // and the system log instead.
        EXPECT_EQ(send_and_wait("AddressBlocked", nullptr, nullptr, server), 0);
        EXPECT_THAT(received(), IsEmpty());
        const auto calls = event_calls();
        ASSERT_THAT(calls, SizeIs(1));
        // The call must begin with the three fixed fields shown, then have one non-empty field
        // that holds no '|', then end with two blank fields.
        EXPECT_TRUE(std::regex_match(calls[0], std::regex("1\\|3\\|0x11100800\\|[^|]+\\| \\| \\| "))) << calls[0];
        EXPECT_THAT(calls[0], Not(HasSubstr("Wr0ngPass!")));
    });
    // These checks run after the sandbox has finished, against the system log messages it
    // collected.
    EXPECT_TRUE(logged_around("KIVOMailSMTPErrorCallBack (", "")) << all_messages();
    EXPECT_TRUE(logged_containing(") Failed to send email. (")) << all_messages();
    EXPECT_THAT(all_messages(), Not(HasSubstr("Wr0ngPass!")));
}

INSTANTIATE_TEST_SUITE_P(Servers, MailFailure,
                         ::testing::Values(FailureCase{"Down", false}, FailureCase{"RefusesLogin", true}),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

// A server that accepts the connection and says nothing: the caller has returned by then, with no
// child of its own left (so no zombie); the error comes once the server goes away.
TEST_F(MailTest, ReturnsWhileTheServerIsSilentAndLeavesNoChild)
{
    // This test has no skip guard, because it never waits for the sending process.
    settings(MailSettings{});
    in_sandbox([] {
        loopback_up();
        // The socket listens but never accepts or answers, so the client stalls waiting for the
        // greeting.
        const int silent = listen_on(kPort);
        // The call must return while the server stays silent, and everything that follows runs
        // before any mail exchange has finished.
        KIVOMailSendMessage("AddressBlocked", nullptr, nullptr, 0);
        // errno is cleared first so that the ECHILD check reflects only this waitpid call.
        errno = 0;
        // With WNOHANG, a result of -1 with ECHILD means the caller has no child processes at all,
        // not even one that is still running.
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
        EXPECT_THAT(event_calls(), IsEmpty());
        // Closing the listener ends the stalled connection, and only then does the single error
        // event appear.
        close(silent);
        // Polls at 10 ms intervals for up to 6000 rounds, about 60 seconds, and stops as soon as
        // an event call shows up.
        for (int i = 0; i < 6000 && event_calls().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_THAT(event_calls(), SizeIs(1));
        EXPECT_THAT(event_calls()[0], HasSubstr("1|3|0x11100800|"));
    });
}

// delivered says whether a mail must arrive or the send must be refused. server defaults to the
// loopback address, and only the ServerSetting case overrides it.
struct InjectionCase {
    const char *name;
    const char *tag;
    std::string client_ip;
    std::string host;
    std::string company;
    std::string mail2;
    bool delivered;
    std::string server = "127.0.0.1";
};

class MailInjection : public MailTest, public ::testing::WithParamInterface<InjectionCase> {};

// A line end in a value, the host name, a template line or a setting never adds a header or a
// recipient.
TEST_P(MailInjection, AddsNoHeaderAndNoRecipient)
{
    SKIP_UNLESS_ORPHANS_CAN_BE_REAPED();
    MailSettings mail;
    mail.mail2 = GetParam().mail2;
    mail.server = GetParam().server;
    settings(mail, GetParam().company);
    in_sandbox([] {
        const InjectionCase &c = GetParam();
        // The length is given explicitly, so the host name needs no terminating NUL and may
        // contain CR and LF.
        sethostname(c.host.data(), c.host.size());
        loopback_up();
        const pid_t server = start_server(listen_on(kPort), {});
        Hash placeholders = client_ip(c.client_ip);
        EXPECT_EQ(send_and_wait(c.tag, placeholders.get(), nullptr, server), 0);
        const auto mails = received();
        // A case expects either exactly one mail or none, and the event calls are printed to
        // explain a mismatch.
        ASSERT_THAT(mails, SizeIs(c.delivered ? 1 : 0)) << ::testing::PrintToString(event_calls());
        for (const Received &got : mails) {
            // An injected Bcc line would appear as an extra header and break the exact match.
            EXPECT_EQ(got.headers, kHeaders);
            for (const std::string &rcpt : got.rcpt)
                EXPECT_THAT(rcpt, Not(HasSubstr("evil")));
            EXPECT_THAT(got.to, Not(HasSubstr("evil")));
            EXPECT_THAT(got.from, Not(HasSubstr("\n")));
            EXPECT_THAT(got.subject, Not(HasSubstr("\n")));
        }
        // A refused send must report exactly one event, just as the server failures do.
        if (!c.delivered) {
            EXPECT_THAT(event_calls(), SizeIs(1));
        }
    });
}

// The first four cases inject CRLF or a bare CR through a placeholder, the host name, the
// "Injected" template and the company name, and each still delivers one clean mail. An address or
// server setting carrying an RCPT TO command must stop the send entirely.
INSTANTIATE_TEST_SUITE_P(
    Inputs, MailInjection,
    ::testing::Values(
        InjectionCase{"Placeholder", "AddressBlocked", "1.2.3.4\r\nBcc: evil@x.test", "nas1", "Acme", "", true},
        InjectionCase{"HostName", "AddressBlocked", "1.2.3.4", "nas1\r\nBcc: evil@x.test", "Acme", "", true},
        InjectionCase{"TemplateLine", "Injected", "1.2.3.4", "nas1", "Acme", "", true},
        InjectionCase{"CompanySetting", "AddressBlocked", "1.2.3.4", "nas1", "Acme\rBcc: evil@x.test", "", true},
        InjectionCase{"AddressSetting", "AddressBlocked", "1.2.3.4", "nas1", "Acme",
                      "ops@example.test>\rRCPT TO:<evil@x.test", false},
        InjectionCase{"ServerSetting", "AddressBlocked", "1.2.3.4", "nas1", "Acme", "", false,
                      "127.0.0.1/\rRCPT TO:<evil@x.test>"}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

// A template without a subject: the child exits normally and sends nothing. The log shows "Bad
// email format." followed by the template text, then the content failure.
TEST_F(MailTest, TemplateWithoutSubjectSendsNothingAndEndsCleanly)
{
    SKIP_UNLESS_ORPHANS_CAN_BE_REAPED();
    settings(MailSettings{});
    in_sandbox([] {
        loopback_up();
        const pid_t server = start_server(listen_on(kPort), {});
        const int status = send_and_wait("NoSubject", nullptr, nullptr, server);
        // Here the return value is a raw wait status, decoded with WIFEXITED and WEXITSTATUS
        // rather than compared to 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_THAT(received(), IsEmpty());
    });
    EXPECT_TRUE(logged_containing(") Bad email format.\nHello ")) << all_messages();
    EXPECT_TRUE(logged_containing("Failed to get mail content.")) << all_messages();
}

// With the first address empty, even when a second one is set, nothing is sent, nothing reaches
// the event log and the system log stays empty.
TEST_F(MailTest, WithoutFirstAddressNothingIsSentOrLogged)
{
    SKIP_UNLESS_ORPHANS_CAN_BE_REAPED();
    MailSettings mail;
    mail.mail1 = "";
    mail.mail2 = kSecond;
    settings(mail);
    in_sandbox([] {
        loopback_up();
        const pid_t server = start_server(listen_on(kPort), {});
        EXPECT_EQ(send_and_wait("AddressBlocked", nullptr, nullptr, server), 0);
        EXPECT_THAT(received(), IsEmpty());
        EXPECT_THAT(event_calls(), IsEmpty());
    });
    EXPECT_EQ(all_messages(), "");
}

}  // namespace
}  // namespace mailtest
