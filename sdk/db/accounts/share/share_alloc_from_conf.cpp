// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" KIVOSHARE * ShareAllocFromConf(const char *name, const SLIBSTRHASH *pairs)
{
    (void)name;
    (void)pairs;
    SLIB_ERR(ERR_SYSTEM);
    return nullptr;
}
