// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/user.h>

extern "C" int KIVOUserGetValidUserList2(const char *names, char **buf, int *len, struct KIVOGROUPDB *group_db, KIVOUSERDB *user_db)
{
    (void)names;
    (void)buf;
    (void)len;
    (void)group_db;
    (void)user_db;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
