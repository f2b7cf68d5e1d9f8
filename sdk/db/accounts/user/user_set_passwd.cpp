// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/user.h>

extern "C" int KIVOUserSetPasswd(KIVOUSER **users, const char **hashes, const char **lm, const char **nt, int count)
{
    (void)users;
    (void)hashes;
    (void)lm;
    (void)nt;
    (void)count;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
