#include <cstring>

#include "mail_internal.h"

// Frees each heap text of a mail settings record, wiping the password first, then zeroes the whole
// record.
extern "C" void KIVOMailFree(KIVOMAILCONF *conf)
{
    if (conf == nullptr)
        return;
    if (conf->pass != nullptr)
        explicit_bzero(conf->pass, std::strlen(conf->pass));
    for (char *text : {conf->server, conf->user, conf->pass, conf->mail1, conf->mail2})
        std::free(text);
    *conf = KIVOMAILCONF{};
}
