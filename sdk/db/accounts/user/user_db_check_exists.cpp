// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/user.h>

extern "C" int KIVOUserDBCheckExists(KIVOUSERDB *db, const char *upper_name, int len, char *name_out, int out_size)
{
    (void)db;
    (void)upper_name;
    (void)len;
    (void)name_out;
    (void)out_size;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
