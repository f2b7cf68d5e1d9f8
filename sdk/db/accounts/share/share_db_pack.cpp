// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int KIVOShareDBPack(const KIVOSHARE *share, void **buf, int *len)
{
    (void)share;
    (void)buf;
    (void)len;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
