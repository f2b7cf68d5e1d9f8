// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" int KIVOGroupDBUnpack(const char *text, KIVOGROUP **out)
{
    (void)text;
    (void)out;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
