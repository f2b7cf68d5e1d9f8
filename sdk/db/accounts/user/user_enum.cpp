// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/user.h>

extern "C" int KIVOUserEnum(SLIBSTRLIST **out, int mask)
{
    (void)out;
    (void)mask;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
