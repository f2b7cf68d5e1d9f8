// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" void KIVOGroupDBClose(KIVOGROUPDB *db)
{
    (void)db;
}
