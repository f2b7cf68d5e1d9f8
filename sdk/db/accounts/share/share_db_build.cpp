// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int KIVOShareDBBuild(FILE *smb_conf, KIVOSHAREDB *db)
{
    (void)smb_conf;
    (void)db;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
