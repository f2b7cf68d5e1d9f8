// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" int KIVOGroupSet(const char *old_name, KIVOGROUP *group)
{
    (void)old_name;
    (void)group;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
