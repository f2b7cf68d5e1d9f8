/*
 * Reports a new block. It writes a system warning event with the address and time, and when the
 * policy's notify flag is set it sends the "AutoBlockAdd" mail with the time, address and policy
 * numbers filled into its placeholders.
 */
#include <cstdio>

#include <sdk/eventlog.h>
#include <sdk/mail.h>
#include <sdk/strutil.h>

#include "autoblock_internal.h"

namespace slib::autoblock {

namespace {

constexpr int kSystemLog = 1;
constexpr int kWarning = 2;
constexpr unsigned int kEventBlocked = 0x12a00003;

void mail_block(const char *address, const char *when, const KIVOAUTOBLOCKCONF &policy)
{
    OwnedHash values(512);
    char attempts[32];
    char minutes[32];
    snprintf(attempts, sizeof(attempts), "%d", policy.attempts);
    snprintf(minutes, sizeof(minutes), "%d", policy.attemptMin);
    // Any value that cannot be stored stops the mail; the hash is freed on return.
    if (values.p == nullptr || SLIBSzHashSetValue(&values.p, "%AUTOBLOCK_TIME%", when) < 0 ||
        SLIBSzHashSetValue(&values.p, "%CLIENT_IP%", address) < 0 ||
        SLIBSzHashSetValue(&values.p, "%AUTOBLOCK_ATTEMPTS%", attempts) < 0 ||
        SLIBSzHashSetValue(&values.p, "%AUTOBLOCK_ATTEMPT_MIN%", minutes) < 0) {
        SLIB_LOG_AT(LOG_ERR, "Out of memory!!");
        return;
    }
    KIVOMailSendMessage("AutoBlockAdd", values.p, nullptr, 0);
}

} // namespace

void announce_block(const char *address, time_t now, const KIVOAUTOBLOCKCONF &policy)
{
    char when[64] = "";
    // The ctime_r text is trimmed in place; if either step fails, the event and the mail carry
    // "00:00:00" instead.
    if (ctime_r(&now, when) == nullptr || SLIBStrTrimSpace(when, nullptr) < 0) {
        SLIB_LOG_AT(LOG_ERR, "SLIBStrTrimSpace() failed! szInput[%s], kivoerr=[0x%04X]", when, SLIBErrorGet());
        snprintf(when, sizeof(when), "%s", "00:00:00");
    }
    KIVOLogSet(kSystemLog, kWarning, kEventBlocked, address, when, "", "");
    if (policy.notify)
        mail_block(address, when, policy);
}

} // namespace slib::autoblock
