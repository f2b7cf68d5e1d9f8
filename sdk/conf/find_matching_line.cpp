#include <sdk/conf.h>

#include "conf_internal.h"

namespace slib::conf {

int find_matching_line(FILE *in, const char *pattern, int flags, long &index)
{
    LineReader reader(in);
    std::string_view line;
    int found = 0;
    for (long number = 0; reader.next(line); ++number) {
        /* getline's buffer is NUL-terminated, so the line is a C string here. */
        if (!SLIBFileLineMatch(line.data(), pattern, flags))
            continue;
        index = number;
        found = 1;
        if (!(flags & SLIB_LINE_LAST))
            break;
    }
    return reader.finish(found);
}

} // namespace slib::conf
