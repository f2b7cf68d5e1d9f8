// An address that gets auto-blocked with notification on produces its mail, end to end: the
// real list, event log, mail area and SMTP client library, and a real SMTP server in the sandbox.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>

#include <sdk/autoblock.h>

#include "mail_fixture.h"

namespace {

using namespace mailtest;
using ::testing::ElementsAre;
using ::testing::SizeIs;

TEST_F(MailTest, AutoBlockedAddressIsMailedToTheAdministrator)
{
    SKIP_UNLESS_ORPHANS_CAN_BE_REAPED();
    MailSettings mail;
    mail.more = {{"autoblock_attempts", "4"},
                 {"autoblock_attempt_min", "7"},
                 {"autoblock_expriedday", "0"},
                 {"autoblock_notify", "yes"}};
    settings(mail);
    templates("[AutoBlockAdd]\n"
              "Subject: %CLIENT_IP% blocked on %HOSTNAME%\n"
              "\n"
              "%CLIENT_IP% was blocked at %AUTOBLOCK_TIME% after %AUTOBLOCK_ATTEMPTS% attempts in "
              "%AUTOBLOCK_ATTEMPT_MIN% minutes.\n");
    sb().fake_tool("/bin/pidof");
    in_sandbox([] {
        sethostname("nas1", 4);
        loopback_up();
        const pid_t server = start_server(listen_on(kPort), {});
        EXPECT_EQ(run_and_wait([] { EXPECT_EQ(KIVOAutoBlockIPAdd("203.0.113.9"), 0); }, server), 0);
        const auto mails = received();
        ASSERT_THAT(mails, SizeIs(1)) << "events: " << ::testing::PrintToString(event_calls());
        EXPECT_EQ(mails[0].subject, "203.0.113.9 blocked on nas1");
        EXPECT_THAT(mails[0].rcpt, ElementsAre(kFirst));
        EXPECT_TRUE(std::regex_match(mails[0].body, std::regex("203\\.0\\.113\\.9 was blocked at \\w{3} \\w{3} [ \\d]\\d "
                                                               "\\d\\d:\\d\\d:\\d\\d \\d{4} after 4 attempts in 7 "
                                                               "minutes\\.\r\n")))
            << ::testing::PrintToString(mails[0].body);
        // The block is announced in the system event log as well.
        const auto events = event_calls();
        ASSERT_THAT(events, SizeIs(1));
        EXPECT_THAT(events[0], ::testing::StartsWith("1|2|0x12A00003|203.0.113.9|"));
    });
}

} // namespace
