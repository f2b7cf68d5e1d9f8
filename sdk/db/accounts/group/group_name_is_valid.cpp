// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" int KIVOGroupNameIsValid(const char *name)
{
    (void)name;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
