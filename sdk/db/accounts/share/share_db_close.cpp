// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" void KIVOShareDBClose(KIVOSHAREDB *db)
{
    (void)db;
}
