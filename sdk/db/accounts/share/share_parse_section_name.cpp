// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int KIVOShareParseSectionName(const char *line, char *buf, int size)
{
    (void)line;
    (void)buf;
    (void)size;
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
