// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" int KIVOGroupToUnixGroup(KIVOGROUP *group, struct group *out)
{
    (void)group;
    (void)out;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
