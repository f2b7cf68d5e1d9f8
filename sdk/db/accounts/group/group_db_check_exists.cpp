// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" int KIVOGroupDBCheckExists(KIVOGROUPDB *db, const char *key, int len, char *name_out, int out_size)
{
    (void)db;
    (void)key;
    (void)len;
    (void)name_out;
    (void)out_size;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
