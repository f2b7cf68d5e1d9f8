// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" int GroupDbConfSyncTimeSet(KIVOGROUPDB *db, FILE *group, FILE *group_desc)
{
    (void)db;
    (void)group;
    (void)group_desc;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
