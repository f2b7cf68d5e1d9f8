// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int KIVOShareDBSet(KIVOSHAREDB *db, const char *old_name, const KIVOSHARE *share)
{
    (void)db;
    (void)old_name;
    (void)share;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
