// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int KIVOShareDBUnPack(const void *packed, int len, KIVOSHARE **out)
{
    (void)packed;
    (void)len;
    (void)out;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
