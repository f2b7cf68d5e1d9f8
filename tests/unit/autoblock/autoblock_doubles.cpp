// Doubles of the event log and the mail, which the area calls through their headers: they
// record each call so the tests can check the event and the mail's placeholders.
#include <sdk/eventlog.h>
#include <sdk/mail.h>

#include "autoblock_fixture.h"

namespace autoblock_test {

std::vector<LoggedEvent> &events()
{
    static std::vector<LoggedEvent> calls;
    return calls;
}

std::vector<SentMail> &mails()
{
    static std::vector<SentMail> calls;
    return calls;
}

} // namespace autoblock_test

extern "C" int KIVOLogSet(int logClass, int severity, unsigned int eventCode, const char *text1, const char *text2,
                          const char *text3, const char *text4)
{
    autoblock_test::events().push_back({logClass, severity, eventCode, {text1, text2, text3, text4}});
    return 0;
}

extern "C" void KIVOMailSendMessage(const char *tag, const SLIBSTRHASH *placeholders, const char *, int)
{
    autoblock_test::SentMail mail{tag, {}};
    for (const char *key : {"%AUTOBLOCK_TIME%", "%CLIENT_IP%", "%AUTOBLOCK_ATTEMPTS%", "%AUTOBLOCK_ATTEMPT_MIN%"}) {
        const char *value = SzSLIBSzHashGetValue(placeholders, key);
        mail.placeholders.emplace_back(key, value == nullptr ? "<none>" : value);
    }
    autoblock_test::mails().push_back(mail);
}
