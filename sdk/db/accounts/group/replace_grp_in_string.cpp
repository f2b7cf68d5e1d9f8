// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" int ReplaceGrpInString(const char *text, char **out, const char *old_name, const char *new_name)
{
    (void)text;
    (void)out;
    (void)old_name;
    (void)new_name;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
