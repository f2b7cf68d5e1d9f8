// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" int KIVOGroupDBOpenFile(KIVOGROUPDB **db, const char *prefix)
{
    (void)db;
    (void)prefix;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
