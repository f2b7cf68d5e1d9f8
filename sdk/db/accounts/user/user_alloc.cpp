// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/user.h>

extern "C" int KIVOUserAlloc(KIVOUSER **user, const KIVOUSER *from)
{
    (void)user;
    (void)from;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
