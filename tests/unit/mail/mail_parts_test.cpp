// The mail area's parts, without a mail server: trimming, templates and placeholders, the message
// record, the settings, the DDNS entry, and the SMTP client library's Base64.
#include <dlfcn.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sdk/error.h>
#include <sdk/mail.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "mail_fixture.h"

namespace mailtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// One input line and the text expected after KIVOMailTrimTail.
struct TrimCase {
    const char *in;
    const char *out;
};

// Trailing spaces, tabs, CRs and LFs are removed, while leading blanks and a CR inside the line
// stay; an empty line stays empty.
TEST(MailTrimTail, RemovesTrailingBlanksAndLineEnds)
{
    for (const TrimCase &c : {TrimCase{"a b \t\r\n", "a b"}, TrimCase{"\r\n", ""}, TrimCase{"", ""},
                              TrimCase{" x", " x"}, TrimCase{"a\rb\n", "a\rb"}}) {
        std::string line = c.in;
        KIVOMailTrimTail(line.data());
        EXPECT_STREQ(line.c_str(), c.out) << c.in;
    }
}

// A null line is not touched; the function logs a parameter error instead.
TEST_F(MailTest, TrimTailWithoutLineLogs)
{
    in_sandbox([] { KIVOMailTrimTail(nullptr); });
    EXPECT_TRUE(logged("KIVOMailTrimTail: parameter error")) << all_messages();
}

struct Converted {
    int result = -1;
    std::string subject, body;
};

// subject_size may be smaller than the 512-byte buffer, to test cutting; both buffers start
// zeroed, so an unwritten field reads as empty.
Converted convert(const char *tag, const SLIBSTRHASH *placeholders, int subject_size = 512)
{
    char subject[512] = {};
    char body[4096] = {};
    Converted out;
    out.result = KIVOMailReadByTagAndConvert("enu", tag, subject, subject_size, body, sizeof(body), placeholders);
    out.subject = subject;
    out.body = body;
    return out;
}

// The section starts after "[Wanted]", trailing blanks allowed, and runs to the next named tag;
// "[]" is not a tag and stays in the body. The Subject line is taken even after "Before", its
// trailing blanks are trimmed, and the two lines that are blank once trimmed vanish from the body.
TEST_F(MailTest, SectionRunsToTheNextTagAndSplitsSubjectFromBody)
{
    templates("[Other]\nSubject: wrong\n[Wanted]  \nBefore\nSubject: Disk %N% full  \n\r\n  \nLine 1\n[]\n"
              "Line 2\n[Next]\nSubject: next\n");
    in_sandbox([] {
        SLIBSTRHASH *hash = SLIBSzHashAlloc(512);
        SLIBSzHashSetValue(&hash, "%N%", "2");
        const uint32_t used = hash->used;
        const Converted got = convert("Wanted", hash);
        EXPECT_EQ(got.result, 0);
        EXPECT_EQ(got.subject, "Disk 2 full");
        EXPECT_EQ(got.body, "Before\nLine 1\n[]\nLine 2\n");
        // The conversion adds its own placeholders without growing the caller's hash.
        EXPECT_EQ(hash->used, used);  // the caller's hash is not grown
        SLIBSzHashFree(hash);
        // With size 5 the subject holds four letters and a terminator, so "Disk 2 full" becomes
        // "Disk".
        EXPECT_EQ(convert("Wanted", nullptr, 5).subject, "Disk");
        // The temporary file named after the process id is gone once the conversion returns.
        EXPECT_FALSE(std::filesystem::exists("/tmp/tempmail." + std::to_string(getpid())));
    });
}

TEST_F(MailTest, UnknownTagFailsThroughTheErrorFunction)
{
    in_sandbox([] {
        // An unknown tag returns -1, sets ERR_NOT_FOUND and writes one record to the system event
        // log.
        EXPECT_EQ(convert("Zed", nullptr).result, -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_NOT_FOUND);
        EXPECT_THAT(event_calls(), ElementsAre("1|3|0x11100800|Failed to found mail tag| | | "));
        EXPECT_FALSE(std::filesystem::exists("/tmp/tempmail." + std::to_string(getpid())));
    });
    EXPECT_TRUE(logged_around("KIVOMailReadByTagAndConvert (", ") Failed to read mail tag [Zed].")) << all_messages();
}

struct UrlCase {
    const char *name;
    std::map<std::string, std::string> keys;
    const char *urls;
};

class MailUrls : public MailTest, public ::testing::WithParamInterface<UrlCase> {};

// %IP_ADDR% lists eth0 and eth1 joined by ", ". %HTTP_URL% gives each address with admin_port,
// 5000 when unset, and then adds the DDNS hostname only when ddns_update is yes and ddns_select
// names a section of /etc/ddns.conf.
TEST_P(MailUrls, ListAddressesWithThePortThenTheDdnsHost)
{
    MailSettings mail;
    mail.more = GetParam().keys;
    settings(mail);
    two_interfaces();
    sb().write("/etc/ddns.conf", "[dyn1]\n\thostname=\"nas.example.net\"\n\tusername=\"u\"\n\tpasswd=\"p\"\n");
    templates("[T]\nSubject: s\n%IP_ADDR%|%HTTP_URL%\n");
    in_sandbox([] {
        const Converted got = convert("T", nullptr);
        EXPECT_EQ(got.body, std::string("192.168.1.10, 10.0.0.5|") + GetParam().urls + "\n");
    });
}

INSTANTIATE_TEST_SUITE_P(
    Settings, MailUrls,
    ::testing::Values(
        UrlCase{"DefaultPort", {}, "http://192.168.1.10:5000/, http://10.0.0.5:5000/"},
        UrlCase{"DdnsOn",
                {{"admin_port", "5001"}, {"ddns_update", "yes"}, {"ddns_select", "dyn1"}},
                "http://192.168.1.10:5001/, http://10.0.0.5:5001/, http://nas.example.net:5001/"},
        UrlCase{"DdnsEntryMissing",
                {{"ddns_update", "yes"}, {"ddns_select", "other"}},
                "http://192.168.1.10:5000/, http://10.0.0.5:5000/"}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

// Walks the address list to its null next pointer.
std::vector<std::string> addresses(const KIVOSMTPADDR *node)
{
    std::vector<std::string> out;
    for (; node != nullptr; node = node->next)
        out.emplace_back(node->address);
    return out;
}

// A port of 0 reads as 25 and an eventauth of YES as 1. Recipients come as mail2 then mail1, the
// sender is mail1 with the given name, and an override address replaces both recipients.
TEST_F(MailTest, SettingsAndTheMessageRecord)
{
    MailSettings mail;
    mail.port = 0;
    mail.mail2 = kSecond;
    mail.more = {{"eventauth", "YES"}};
    settings(mail);
    in_sandbox([] {
        KIVOMAILCONF conf{};
        ASSERT_EQ(KIVOMailGet(&conf), 0);
        EXPECT_EQ(conf.port, 25);
        EXPECT_EQ(conf.auth, 1);
        EXPECT_EQ(conf.ssl, 0);
        EXPECT_STREQ(conf.pass, "s3cret");
        KIVOSMTP smtp{};
        ASSERT_EQ(KIVOMailFillSMTPStruct(&smtp, &conf, "nas - Acme", nullptr), 0);
        EXPECT_THAT(addresses(smtp.to), ElementsAre(kSecond, kFirst));
        EXPECT_THAT(addresses(smtp.from), ElementsAre(kFirst));
        EXPECT_STREQ(smtp.from->name, "nas - Acme");
        EXPECT_STREQ(smtp.user, "mailer");
        KIVOSMTP other{};
        ASSERT_EQ(KIVOMailFillSMTPStruct(&other, &conf, "n", "boss@example.test"), 0);
        EXPECT_THAT(addresses(other.to), ElementsAre("boss@example.test"));
        EXPECT_THAT(addresses(other.from), ElementsAre(kFirst));
        // The server string belongs to conf and is freed first, then set to an empty string to
        // reach the empty-server check.
        free(conf.server);
        conf.server = strdup("");
        EXPECT_EQ(KIVOMailFillSMTPStruct(&smtp, &conf, "n", nullptr), -1);
        EXPECT_EQ(KIVOMailFillSMTPStruct(nullptr, &conf, "n", nullptr), -1);
        KIVOMailFree(&conf);
        EXPECT_EQ(conf.server, nullptr);
        void *library = dlopen(KIVO_SMTP_LIBRARY, RTLD_NOW);
        ASSERT_NE(library, nullptr) << dlerror();
        // The SMTP structures are released through the library's own function, which also sets
        // smtp.to to null.
        auto release = reinterpret_cast<KIVOSMTPFreeFn>(dlsym(library, "KIVOSMTPFreeKIVOSMTP"));
        release(&smtp);
        release(&other);
        EXPECT_EQ(smtp.to, nullptr);
        dlclose(library);
    });
    EXPECT_TRUE(logged_around("KIVOMailFillSMTPStruct (", ") SMTP server can't be empty.")) << all_messages();
    EXPECT_TRUE(logged_around("KIVOMailFillSMTPStruct (", ") Bad parameter.")) << all_messages();
}

TEST_F(MailTest, DdnsEntryFoundMissingOrIncomplete)
{
    sb().write("/etc/ddns.conf", "[full]\n\thostname=\"h\"\n\tusername=\"u\"\n\tpasswd=\"p\"\n"
                                 "[partial]\n\thostname=\"h\"\n");
    in_sandbox([] {
        KIVODDNSCONF ddns{};
        // A full entry returns 1 and fills the fields, an unknown name returns 0, and a section
        // lacking username returns -1 and logs the missing key.
        EXPECT_EQ(KIVODDNSConfigGet("full", &ddns), 1);
        EXPECT_STREQ(ddns.name, "full");
        EXPECT_STREQ(ddns.hostname, "h");
        EXPECT_STREQ(ddns.passwd, "p");
        EXPECT_EQ(KIVODDNSConfigGet("none", &ddns), 0);
        EXPECT_EQ(KIVODDNSConfigGet("partial", &ddns), -1);
    });
    EXPECT_TRUE(logged_containing("Failed to get by key username by name partial at /etc/ddns.conf")) << all_messages();
}

TEST_F(MailTest, TimeDateAndInterfaceAddress)
{
    two_interfaces();
    in_sandbox([] {
        KIVOTIMEDATE now{};
        ASSERT_EQ(KIVOTimeDateGet(&now), 0);
        EXPECT_GE(now.year, 2024);
        EXPECT_TRUE(now.month >= 1 && now.month <= 12);
        char address[16] = {};
        char netmask[16] = {};
        // KIVONetGetIfAddr returns 1 with dotted address and netmask for a known interface and 0
        // for an unknown one; 16 bytes hold the longest dotted quad plus its terminator.
        EXPECT_EQ(KIVONetGetIfAddr("eth1", address, netmask), 1);
        EXPECT_STREQ(address, "10.0.0.5");
        EXPECT_STREQ(netmask, "255.255.0.0");
        EXPECT_EQ(KIVONetGetIfAddr("eth9", address, netmask), 0);
    });
}

TEST(SmtpLibrary, Base64OnOneLine)
{
    void *library = dlopen(KIVOSMTP_PATH, RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    auto encode = reinterpret_cast<KIVOSMTPBase64Fn>(dlsym(library, "SzBase64Encode"));
    ASSERT_NE(encode, nullptr);
    // The cases cover one and two padding characters, none at all, and bytes 0xFF, 0 and newline,
    // which all encode on one line.
    for (const auto &[in, out] : std::vector<std::pair<std::string, std::string>>{
             {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
             {std::string("\xff\0\n", 3), "/wAK"}}) {
        char *encoded = encode(in.data(), static_cast<int>(in.size()));
        ASSERT_NE(encoded, nullptr);
        EXPECT_STREQ(encoded, out.c_str());
        free(encoded);
    }
    // A null input or a negative length returns null instead of a string; a non-null result is
    // freed by the caller with free.
    EXPECT_EQ(encode(nullptr, 1), nullptr);
    EXPECT_EQ(encode("x", -1), nullptr);
    dlclose(library);
}

}  // namespace
}  // namespace mailtest
