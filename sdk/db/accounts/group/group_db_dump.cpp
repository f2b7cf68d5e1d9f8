// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" int KIVOGroupDBDump(KIVOGROUPDB *db)
{
    (void)db;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
