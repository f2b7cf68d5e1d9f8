// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" KIVOSHAREDB * KIVOShareDBOpen(void)
{

    SLIB_ERR(ERR_SYSTEM);
    return nullptr;
}
