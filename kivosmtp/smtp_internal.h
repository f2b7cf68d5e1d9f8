/* Helpers of the SMTP client library. */
#ifndef KIVOSMTP_INTERNAL_H
#define KIVOSMTP_INTERNAL_H

#include <string>
#include <string_view>

#include "kivosmtp.h"

namespace kivosmtp {

/* Base64 of the bytes, on one line. */
std::string base64(std::string_view bytes);

/* Whether text can stand as a mail address in a command or header (no blank, line end or
 * angle bracket). */
bool plain_address(const char *text);

/* The message as sent: headers (none able to carry a second line) and the body, CRLF ended.
 * Empty when an address is not plain. */
std::string message_text(const KIVOSMTP &mail);

} // namespace kivosmtp

#endif
