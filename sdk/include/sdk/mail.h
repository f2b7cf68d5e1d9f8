/* Notification mail: templates by tag, the mail settings, and sending through the SMTP client
 * library "/lib/libkivosmtp.so". */
#ifndef SDK_MAIL_H
#define SDK_MAIL_H

#include <sdk/strhash.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sends the mail of tag with its placeholders filled from the hash (may be NULL), to the
 * configured recipients or to recipientOverride when not NULL or empty. Returns at once: the
 * mail is sent by a child process. reserved is 0. */
void KIVOMailSendMessage(const char *tag, const SLIBSTRHASH *placeholders, const char *recipientOverride,
                         int reserved);

#ifdef __cplusplus
}
#endif

#endif
