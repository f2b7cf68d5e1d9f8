// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/user.h>

extern "C" int KIVOUserNameIsValid(const char *name)
{
    (void)name;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
