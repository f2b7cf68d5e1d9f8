// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/user.h>

extern "C" int KIVOUserDBSet(KIVOUSERDB *db, const char *old_upper_name, int old_len, KIVOUSER *user)
{
    (void)db;
    (void)old_upper_name;
    (void)old_len;
    (void)user;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
