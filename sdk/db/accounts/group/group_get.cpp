// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" int KIVOGroupGet(const char *name, KIVOGROUP **out)
{
    (void)name;
    (void)out;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
