// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/user.h>

extern "C" char * KIVOUserPasswdHash(const char *password, const char *salt_source)
{
    (void)password;
    (void)salt_source;
    SLIB_ERR(ERR_SYSTEM);
    return nullptr;
}
