// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int KIVOShareDBEnumTypeMatched(const KIVOSHARE *share, int mask)
{
    (void)share;
    (void)mask;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
