/*
 * Returns 1 when the line, cut at length bytes or at its first NUL, is exactly the header of
 * section.
 */
#include <sdk/conf.h>

#include "conf_internal.h"

extern "C" int SLIBFileMatchSection(const char *line, int length, const char *section)
{
    if (line == nullptr || section == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return slib::conf::is_header_of(slib::conf::bounded_text(line, length), section) ? 1 : 0;
}
