/*
 * Adds the groups postfix, maildrop and dovecot, then the users postfix and dovecot, each only
 * while its name is unknown, by passing the table to UPDTAddSystemAccounts. An exception that
 * escapes gives -1.
 */
#include <sdk/internal/toolkit.h>

#include "run/run.h"

namespace {

// The mail services' own accounts; maildrop is a group only.
const UpdtSystemAccount kMailAccounts[] = {
    {"postfix", "postfix:x:125:postfix", nullptr, nullptr},
    {"maildrop", "maildrop:x:126:", nullptr, nullptr},
    {"dovecot", "dovecot:x:143:dovecot", nullptr, nullptr},
    {"postfix", nullptr, "postfix:x:125:125:Postfix User:/nonexist:/sbin/nologin", "postfix:*:10933:0:99999:7:::"},
    {"dovecot", nullptr, "dovecot:x:143:143:Dovecot User:/nonexist:/sbin/nologin", "dovecot:*:10933:0:99999:7:::"},
};

}  // namespace

extern "C" int CreatePostvaneUsers(void)
{
    return SLIB_NO_THROW(-1, [] { return UPDTAddSystemAccounts(kMailAccounts); });
}
