/*
 * Reports a failed mail send by writing the error text, or an empty string when it is null, to the
 * system event log and to the mail log.
 */
#include <sdk/eventlog.h>

#include "mail_internal.h"

namespace {
constexpr const char kLogName[] = "KIVOMailSMTPErrorCallBack";
}

namespace {
constexpr int kSystemLog = 1;
constexpr int kMailFailedSeverity = 3;
constexpr unsigned kMailFailedEvent = 0x11100800;
} // namespace

extern "C" void KIVOMailSMTPErrorCallBack(const char *text)
{
    const char *shown = text != nullptr ? text : "";
    KIVOLogSet(kSystemLog, kMailFailedSeverity, kMailFailedEvent, shown, "", "", "");
    MAIL_LOG("Failed to send email. (%s)", shown);
}
