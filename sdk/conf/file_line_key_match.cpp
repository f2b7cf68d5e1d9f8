#include <sdk/conf.h>

#include "conf_internal.h"

/* Works on the caller's text without cutting it, so constant lines are fine. */
extern "C" int SLIBFileLineKeyMatch(const char *line, const char *key)
{
    if (line == nullptr || key == nullptr)
        return 0;
    return slib::conf::line_has_key(line, key) ? 1 : 0;
}
