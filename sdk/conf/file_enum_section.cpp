/*
 * Collects the names of a file's section headers into a string list in file order. Returns the
 * list's full count, which includes any items a caller-supplied list already held.
 */
#include <sdk/conf.h>

#include "conf_internal.h"

using namespace slib::conf;

namespace {

/* Header lines longer than this are refused, as the appliance's readers do. */
constexpr size_t header_max = 1024;

int push_name(std::string_view line, SLIBSTRLIST **out)
{
    line = c_text(line);
    // The line is cut at its first NUL. A header of 1024 bytes or more fails the whole read; it is
    // not skipped.
    if (line.size() + 1 > header_max) {
        SLIB_ERR(ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    std::string_view text = trim_blanks_and_quotes(line);
    size_t open = text.find('[');
    size_t close = text.rfind(']');
    // The name is the text between the first "[" and the last "]", so " [net] " gives "net". A
    // line without such a pair adds no name.
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open)
        return 0;
    std::string name(text.substr(open + 1, close - open - 1));
    return SLIBSzListPush(out, name.c_str()) < 0 ? -1 : 0;
}

int read_names(FILE *in, SLIBSTRLIST **out)
{
    LineReader reader(in);
    std::string_view line;
    while (reader.next(line))
        if (is_section_header(line) && push_name(line, out) != 0)
            return -1;
    return reader.finish(static_cast<int>((*out)->count));
}

} // namespace

extern "C" int SLIBFileEnumSection(const char *path, SLIBSTRLIST **out)
{
    if (path == nullptr || out == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return read_file_into(path, out, PslSLIBSzListAlloc, SLIBSzListFree, read_names);
}
