// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int KIVOShareDBCursorGet(KIVOSHAREDB *db, KIVOSHARE **out)
{
    (void)db;
    (void)out;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
