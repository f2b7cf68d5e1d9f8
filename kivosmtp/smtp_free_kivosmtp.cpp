/*
 * Releases everything a KIVOSMTP record owns, its six texts and both address chains node by node,
 * then zeroes the record, so a second call frees nothing.
 */
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "kivosmtp.h"

namespace {

void free_chain(KIVOSMTPADDR *node)
{
    while (node != nullptr) {
        KIVOSMTPADDR *next = node->next;
        std::free(node->name);
        std::free(node->address);
        std::free(node);
        node = next;
    }
}

} // namespace

extern "C" void KIVOSMTPFreeKIVOSMTP(KIVOSMTP *mail)
{
    if (mail == nullptr)
        return;
    // The password is wiped before it is freed.
    if (mail->pass != nullptr)
        explicit_bzero(mail->pass, std::strlen(mail->pass));
    for (char *text : {mail->server, mail->user, mail->pass, mail->subject, mail->body, mail->headers})
        std::free(text);
    free_chain(mail->to);
    free_chain(mail->from);
    *mail = KIVOSMTP{};
}
