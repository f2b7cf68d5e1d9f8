// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/user.h>

extern "C" int KIVOUserGetSmbPasswd(const char *name, char *lm, int lm_size, char *nt, int nt_size)
{
    (void)name;
    (void)lm;
    (void)lm_size;
    (void)nt;
    (void)nt_size;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
