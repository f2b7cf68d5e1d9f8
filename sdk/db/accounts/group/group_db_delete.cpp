// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" int KIVOGroupDBDelete(KIVOGROUPDB *db, const char *key, int len)
{
    (void)db;
    (void)key;
    (void)len;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
