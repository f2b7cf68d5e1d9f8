// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" int GroupDBDomainBuild(KIVOBDB *name_store)
{
    (void)name_store;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
