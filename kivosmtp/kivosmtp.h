/* The SMTP client library's calls, as the notification mail loads them. */
#ifndef KIVOSMTP_H
#define KIVOSMTP_H

#include <sdk/mail.h>

#define KIVOSMTP_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Sends the message: TLS when mail->ssl is 1 (implicit on port 465, STARTTLS elsewhere, the
 * server's certificate verified), AUTH with user and password when mail->auth is 1. 0 when the
 * server took it; otherwise on_error (when not NULL) gets the reason and the result is -1. */
KIVOSMTP_EXPORT int KIVOSMTPSendEmail(KIVOSMTP *mail, KIVOSMTPErrorFn on_error);
/* Frees the record's texts and address nodes (not the record) and zeroes it. */
KIVOSMTP_EXPORT void KIVOSMTPFreeKIVOSMTP(KIVOSMTP *mail);
/* Base64 of length bytes of text on one line, a heap block the caller frees; NULL on failure. */
KIVOSMTP_EXPORT char *SzBase64Encode(const char *text, int length);

#ifdef __cplusplus
}
#endif

#endif
