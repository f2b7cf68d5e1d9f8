// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" int KIVOGroupDBGetByCursor(KIVOGROUPDB *db, KIVOGROUP **out, int mask, int include_system)
{
    (void)db;
    (void)out;
    (void)mask;
    (void)include_system;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
