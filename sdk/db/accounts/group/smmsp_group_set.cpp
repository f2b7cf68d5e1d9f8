// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" int KIVOSmmspGroupSet(const char *member, const char *other, int operation)
{
    (void)member;
    (void)other;
    (void)operation;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
