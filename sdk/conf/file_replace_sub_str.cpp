/*
 * Replaces every occurrence of a substring in each line of a file, counting the replacements and
 * committing only when at least one was made.
 */
#include <cstring>

#include <sdk/conf.h>

#include "conf_internal.h"

using namespace slib::conf;

namespace {

long replace_in_line(std::string_view line, std::string_view old_text, std::string_view new_text, std::string &out)
{
    long count = 0;
    out.clear();
    // Searching resumes after the inserted text, so new text containing the old text is not
    // replaced again: replacing "a" by "aa" in "aa" gives "aaaa" and a count of 2.
    for (size_t at = line.find(old_text); at != std::string_view::npos; at = line.find(old_text)) {
        out.append(line.substr(0, at)).append(new_text);
        line.remove_prefix(at + old_text.size());
        ++count;
    }
    out.append(line);
    return count;
}

} // namespace

extern "C" int SLIBFileReplaceSubStr(const char *path, const char *old_text, const char *new_text)
{
    // An empty old text is refused because find would match at position 0 forever without
    // consuming the line.
    if (path == nullptr || old_text == nullptr || new_text == nullptr || *old_text == '\0') {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return with_rewrite(path, [&](Rewrite &rewrite) {
        LineReader reader(rewrite.in());
        std::string_view line;
        std::string edited;
        long count = 0;
        while (reader.next(line)) {
            count += replace_in_line(line, old_text, new_text, edited);
            if (rewrite.write(edited) != 0)
                return -1;
        }
        if (reader.failed()) {
            SLIB_ERR(ERR_READ_FAILED);
            return -1;
        }
        if (count == 0) {
            SLIB_ERR(ERR_NOT_FOUND);
            return 0;
        }
        if (rewrite.commit() != 0)
            return -1;
        // The count is a long while the return is an int, so it is clamped.
        return count > INT32_MAX ? INT32_MAX : static_cast<int>(count);
    });
}
