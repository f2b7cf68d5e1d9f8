// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" int KIVOGroupAlloc2(KIVOGROUP **out, const char *name, int gid, const char *const *members)
{
    (void)out;
    (void)name;
    (void)gid;
    (void)members;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
