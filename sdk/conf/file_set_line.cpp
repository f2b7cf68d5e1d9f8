/*
 * Replaces the line matching pattern with text. When the file is absent, it is created holding
 * only text. Returns 0 when no line matches.
 */
#include <cerrno>

#include <sdk/conf.h>

#include "conf_internal.h"

using namespace slib::conf;

extern "C" int SLIBFileSetLine(const char *path, const char *pattern, const char *text, int flags)
{
    if (path == nullptr || pattern == nullptr || flags < 0 || !line_text_valid(text)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        File in;
        struct stat st;
        if (open_regular(path, in, st) != 0) {
            if (errno != ENOENT)
                return -1;
            // A null text creates an empty file.
            std::string content = text != nullptr ? std::string(text) + "\n" : std::string();
            return create_with(path, content) == 0 ? 1 : -1;
        }
        long index = 0;
        int found = find_matching_line(in.get(), pattern, flags, index);
        if (found <= 0) {
            if (found == 0)
                SLIB_ERR(ERR_NOT_FOUND);
            return found;
        }
        // The reading stream is closed before edit_line_at reopens the file by path.
        in.reset();
        return edit_line_at(path, index, text, LineEdit::Replace) == 0 ? 1 : -1;
    });
}
