/*
 * Builds a KIVOSMTP message record from the mail settings. The record gets the server, port and
 * flags, the user and password when auth is on, a sender node, and a linked list of recipient
 * nodes. All texts are heap copies. On any allocation failure the partly filled record is released
 * with release_smtp, and -1 is returned.
 */
#include <cstring>

#include "mail_internal.h"

namespace {
constexpr const char kLogName[] = "KIVOMailFillSMTPStruct";
}

namespace {

bool empty(const char *text)
{
    return text == nullptr || *text == '\0';
}

/* A node with a copy of name and address; NULL when memory runs out. */
KIVOSMTPADDR *new_node(const char *name, const char *address)
{
    auto *node = static_cast<KIVOSMTPADDR *>(std::calloc(1, sizeof(KIVOSMTPADDR)));
    if (node == nullptr)
        return nullptr;
    // Null texts become empty strings, so every node holds two valid heap strings.
    node->name = strdup(name != nullptr ? name : "");
    node->address = strdup(address != nullptr ? address : "");
    if (node->name == nullptr || node->address == nullptr) {
        std::free(node->name);
        std::free(node->address);
        std::free(node);
        return nullptr;
    }
    return node;
}

bool copy_text(char **out, const char *text)
{
    *out = strdup(text != nullptr ? text : "");
    return *out != nullptr;
}

int fill_server(KIVOSMTP *mail, const KIVOMAILCONF *conf)
{
    mail->port = conf->port;
    mail->auth = conf->auth;
    mail->ssl = conf->ssl;
    if (!copy_text(&mail->server, conf->server))
        return -1;
    if (conf->auth && (!copy_text(&mail->user, conf->user) || !copy_text(&mail->pass, conf->pass)))
        return -1;
    return 0;
}

int fill_addresses(KIVOSMTP *mail, const KIVOMAILCONF *conf, const char *fromName, const char *override)
{
    // The sender address is mail1, or the override when mail1 is empty; the first recipient is the
    // override when one is given, else mail1.
    mail->from = new_node(fromName, !empty(conf->mail1) ? conf->mail1 : override);
    if (mail->from == nullptr) {
        MAIL_LOG("Failed to malloc pFrom.");
        return -1;
    }
    mail->to = new_node("", !empty(override) ? override : conf->mail1);
    if (mail->to == nullptr) {
        MAIL_LOG("Failed to malloc pTo.");
        return -1;
    }
    // mail2 is added only when there is no override, and it goes in at the head, so the list reads
    // mail2, then mail1.
    if (empty(override) && !empty(conf->mail2)) {
        KIVOSMTPADDR *second = new_node("", conf->mail2);
        if (second == nullptr) {
            MAIL_LOG("Failed to calloc().");
            return -1;
        }
        second->next = mail->to;
        mail->to = second;
    }
    return 0;
}

} // namespace

extern "C" int KIVOMailFillSMTPStruct(KIVOSMTP *mail, const KIVOMAILCONF *conf, const char *fromName,
                                      const char *recipientOverride)
{
    if (mail == nullptr || conf == nullptr || fromName == nullptr) {
        MAIL_LOG("Bad parameter.");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (empty(conf->server)) {
        MAIL_LOG("SMTP server can't be empty.");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    *mail = KIVOSMTP{};
    if (fill_server(mail, conf) < 0 || fill_addresses(mail, conf, fromName, recipientOverride) < 0) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        slib::mail::release_smtp(mail);
        return -1;
    }
    return 0;
}
