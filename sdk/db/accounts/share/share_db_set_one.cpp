// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int ShareDBSetOne(KIVOSHAREDB *db, const SLIBSTRLIST *list, const SLIBSTRHASH *pairs, const char *name, int type)
{
    (void)db;
    (void)list;
    (void)pairs;
    (void)name;
    (void)type;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
