/*
 * Adds one text line to a file and creates the file when it does not exist. With no pattern and
 * SLIB_LINE_AFTER, the line is appended in place. Otherwise the position comes from the matching
 * line, or is the start when there is no pattern, and the file is rewritten through edit_line_at.
 * Returns 1 when the line is added, 0 when the pattern matches nothing, and -1 on error.
 */
#include <cerrno>
#include <unistd.h>

#include <sdk/conf.h>

#include "conf_internal.h"

using namespace slib::conf;

namespace {

/* Appends in place; an unterminated last line is ended first. */
int append_line(FILE *file, std::string_view text)
{
    bool last_open = false;
    // Reads the final byte to see whether the file ends without a line feed. An empty file or a
    // failed seek leaves last_open false.
    if (std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) > 0 && std::fseek(file, -1, SEEK_END) == 0)
        last_open = std::fgetc(file) != '\n';
    // The seek back to the end also separates the fgetc read from the writes that follow, as a
    // stream opened for reading and writing requires.
    if (std::fseek(file, 0, SEEK_END) != 0 || (last_open && !write_all(file, "\n")) || !write_all(file, text) ||
        !write_all(file, "\n") || std::fflush(file) != 0 || fsync(fileno(file)) != 0) {
        SLIB_ERR(ERR_WRITE_FAILED);
        return -1;
    }
    return 1;
}

/* 1-based number of the line before which the text goes; 0 when the pattern matches nothing. */
long insert_position(FILE *file, const char *pattern, int flags)
{
    if (pattern == nullptr)
        return 1;
    long index = 0;
    int found = find_matching_line(file, pattern, flags, index);
    if (found <= 0) {
        if (found == 0)
            SLIB_ERR(ERR_NOT_FOUND);
        return found;
    }
    // A match at index 3 gives 4, so edit index 3 inserts before the matched line. With
    // SLIB_LINE_AFTER it gives 5, so the text goes after the match.
    return (flags & SLIB_LINE_AFTER) ? index + 2 : index + 1;
}

} // namespace

extern "C" int SLIBFileAddLine(const char *path, const char *pattern, const char *text, int flags)
{
    if (path == nullptr || text == nullptr || flags < 0 || !line_text_valid(text)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        File file(std::fopen(path, "r+e"));
        if (!file) {
            if (errno != ENOENT) {
                SLIB_ERR(ERR_OPEN_FAILED);
                return -1;
            }
            return create_with(path, std::string(text) + "\n") == 0 ? 1 : -1;
        }
        struct stat st;
        if (fstat(fileno(file.get()), &st) != 0) {
            SLIB_ERR(ERR_STAT_FAILED);
            return -1;
        }
        if (!S_ISREG(st.st_mode)) {
            SLIB_ERR(ERR_OPEN_FAILED);
            return -1;
        }
        if (pattern == nullptr && (flags & SLIB_LINE_AFTER))
            return append_line(file.get(), text);
        long position = insert_position(file.get(), pattern, flags);
        if (position <= 0)
            return static_cast<int>(position);
        // The read handle is closed before edit_line_at reopens the path for its rewrite.
        file.reset();
        return edit_line_at(path, position - 1, text, LineEdit::InsertBefore) == 0 ? 1 : -1;
    });
}
