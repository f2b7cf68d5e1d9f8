// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int KIVOShareAlloc(KIVOSHARE **out, const KIVOSHARE *from)
{
    (void)out;
    (void)from;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
