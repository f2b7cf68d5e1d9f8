// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int KIVOShareDBCheckExists(KIVOSHAREDB *db, const char *upper_key, int len)
{
    (void)db;
    (void)upper_key;
    (void)len;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
