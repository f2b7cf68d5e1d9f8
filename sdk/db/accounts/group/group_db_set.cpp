// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" int KIVOGroupDBSet(KIVOGROUPDB *db, const char *old_key, int old_len, KIVOGROUP *group)
{
    (void)db;
    (void)old_key;
    (void)old_len;
    (void)group;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
