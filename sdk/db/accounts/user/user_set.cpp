// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/user.h>

extern "C" int KIVOUserSet(const char *old_name, KIVOUSER *user)
{
    (void)old_name;
    (void)user;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
