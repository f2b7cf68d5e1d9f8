// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/user.h>

extern "C" int KIVOUserIsPasswdMD5Encrypt(const char *text)
{
    (void)text;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
