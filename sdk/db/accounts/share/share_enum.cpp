// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int KIVOShareEnum(SLIBSTRLIST **list, int mask)
{
    (void)list;
    (void)mask;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
