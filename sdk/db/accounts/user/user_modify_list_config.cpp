// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/user.h>

extern "C" int KIVOUserModifyListConfig(const char *list, char **out, int *out_len, const SLIBSTRHASH *renames)
{
    (void)list;
    (void)out;
    (void)out_len;
    (void)renames;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
