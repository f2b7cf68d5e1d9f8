// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/user.h>

extern "C" int KIVOUserDBGet(KIVOUSERDB *db, const char *upper_name, KIVOUSER **user)
{
    (void)db;
    (void)upper_name;
    (void)user;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
