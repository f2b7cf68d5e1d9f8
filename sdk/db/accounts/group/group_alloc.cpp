// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" KIVOGROUP * KIVOGroupAlloc(const char *text)
{
    (void)text;
    SLIB_ERR(ERR_SYSTEM);
    return nullptr;
}
