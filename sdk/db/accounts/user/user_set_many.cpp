// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/user.h>

extern "C" int KIVOUserSetMany(const char **old_names, KIVOUSER **users, int count)
{
    (void)old_names;
    (void)users;
    (void)count;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
