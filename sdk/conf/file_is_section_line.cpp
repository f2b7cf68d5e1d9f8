/*
 * Returns 1 when the first length bytes of line form a section header, and 0 otherwise.
 */
#include <sdk/conf.h>

#include "conf_internal.h"

extern "C" int SLIBFileIsSectionLine(const char *line, int length)
{
    return slib::conf::is_section_header(slib::conf::bounded_text(line, length)) ? 1 : 0;
}
