// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int KIVOShareDBDelete(KIVOSHAREDB *db, const char *name)
{
    (void)db;
    (void)name;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
