/*
 * Copies the first line that SLIBFileLineMatch accepts into buf, without its line feed; with
 * SLIB_LINE_LAST it copies the last such line. Returns the bytes including the NUL, 0 when no line
 * matches, and -1 on error.
 */
#include <cstring>

#include <sdk/conf.h>

#include "conf_internal.h"

using namespace slib::conf;

namespace {

int copy_matching_line(FILE *in, const char *pattern, char *buf, int size, int flags)
{
    LineReader reader(in);
    std::string_view line;
    size_t needed = 0;
    while (reader.next(line)) {
        if (!SLIBFileLineMatch(line.data(), pattern, flags))
            continue;
        // buf is zeroed at each match, and a match too long for it is not copied. After a long
        // last match the buffer is left empty, and the result follows only the size of the last
        // match.
        std::memset(buf, 0, static_cast<size_t>(size));
        if (line.back() == '\n')
            line.remove_suffix(1);
        needed = line.size() + 1;
        if (needed <= static_cast<size_t>(size))
            std::memcpy(buf, line.data(), line.size());
        if (!(flags & SLIB_LINE_LAST))
            break;
    }
    if (reader.failed()) {
        SLIB_ERR(ERR_READ_FAILED);
        return -1;
    }
    if (needed == 0) {
        SLIB_ERR(ERR_NOT_FOUND);
        return 0;
    }
    if (needed > static_cast<size_t>(size)) {
        SLIB_ERR(ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    return static_cast<int>(needed);
}

} // namespace

extern "C" int SLIBFileGetLine(const char *path, const char *pattern, char *buf, int size, int flags)
{
    if (path == nullptr || pattern == nullptr || buf == nullptr || size <= 0 || flags < 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        const File in = open_for_reading(path);
        return in ? copy_matching_line(in.get(), pattern, buf, size, flags) : -1;
    });
}
