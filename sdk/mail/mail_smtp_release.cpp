/*
 * Frees the strings and the to and from address chains that a KIVOSMTP holds, then zeroes the
 * struct so that every pointer in it is null.
 */
#include <cstring>

#include "mail_internal.h"

namespace {

void release_chain(KIVOSMTPADDR *node)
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

namespace slib::mail {

void release_smtp(KIVOSMTP *mail)
{
    // Wipes the password's bytes before their memory goes back to the heap.
    if (mail->pass != nullptr)
        explicit_bzero(mail->pass, std::strlen(mail->pass));
    for (char *text : {mail->server, mail->user, mail->pass, mail->subject, mail->body, mail->headers})
        std::free(text);
    release_chain(mail->to);
    release_chain(mail->from);
    *mail = KIVOSMTP{};
}

} // namespace slib::mail
