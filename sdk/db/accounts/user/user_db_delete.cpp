// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/user.h>

extern "C" int KIVOUserDBDelete(KIVOUSERDB *db, const char *upper_name)
{
    (void)db;
    (void)upper_name;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
