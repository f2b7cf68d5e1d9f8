// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int ShareFTypeSetToConf(int fType, const char **guest_ok, const char **writeable)
{
    (void)fType;
    (void)guest_ok;
    (void)writeable;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
