// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" int KIVOGroupDBPackFromUnix(struct group *group, char **buf, int *size)
{
    (void)group;
    (void)buf;
    (void)size;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
