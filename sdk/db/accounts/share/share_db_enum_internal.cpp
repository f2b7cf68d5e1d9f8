// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int KIVOShareDBEnumInternal(KIVOSHAREDB *db, SLIBSTRLIST **list, const KIVOSHAREENUMCB *callbacks, void *arg, int mask)
{
    (void)db;
    (void)list;
    (void)callbacks;
    (void)arg;
    (void)mask;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
