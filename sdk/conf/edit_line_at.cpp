/*
 * Rewrites a file line by line through Rewrite. It replaces or drops the line at a zero-based
 * index, or inserts a line before it, and commits only after the whole copy succeeded.
 */
#include "conf_internal.h"

namespace slib::conf {

namespace {

int copy_with_edit(Rewrite &rewrite, long index, const std::string &entry, bool has_text, LineEdit edit)
{
    LineReader reader(rewrite.in());
    LineEnd end;
    std::string_view line;
    long number = 0;
    bool done = false;
    for (; reader.next(line); ++number) {
        if (number == index) {
            done = true;
            // With a null text nothing is written here, so Replace drops the line. InsertBefore
            // still copies the original line after the entry.
            if (has_text && rewrite.write(entry) != 0)
                return -1;
            if (edit == LineEdit::Replace)
                continue;
        }
        end.saw(line);
        if (rewrite.write(line) != 0)
            return -1;
    }
    if (reader.failed()) {
        SLIB_ERR(ERR_READ_FAILED);
        return -1;
    }
    // With InsertBefore, an index past the last line appends the entry, after ending an
    // unterminated last line. With Replace, such an index leaves the content unchanged.
    if (!done && edit == LineEdit::InsertBefore && (end.close(rewrite) != 0 || rewrite.write(entry) != 0))
        return -1;
    return 0;
}

} // namespace

int edit_line_at(const char *path, long index, const char *text, LineEdit edit)
{
    Rewrite rewrite;
    if (rewrite.open(path) != 0)
        return -1;
    std::string entry = text != nullptr ? std::string(text) + "\n" : std::string();
    if (copy_with_edit(rewrite, index, entry, text != nullptr, edit) != 0)
        return -1;
    return rewrite.commit();
}

} // namespace slib::conf
