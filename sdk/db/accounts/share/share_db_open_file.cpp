// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int KIVOShareDBOpenFile(KIVOSHAREDB **db, const char *path)
{
    (void)db;
    (void)path;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
