// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/user.h>

extern "C" int KIVOUserGetValidUserList(const char **names, char **buf, int *len)
{
    (void)names;
    (void)buf;
    (void)len;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
