/* Pieces shared by the configuration file functions: owned streams, whole-line
 * reading, the key=value line rules and the durable temp-file rewrite. */
#ifndef SDK_CONF_INTERNAL_H
#define SDK_CONF_INTERNAL_H

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include <sdk/error.h>
#include <sdk/internal/format_entry.h>
#include <sdk/internal/rewrite.h>
#include <sdk/internal/toolkit.h>
#include <sdk/strhash.h>

namespace slib::conf {

using slib::File;
using slib::format_entry;
using slib::LineReader;
using slib::open_regular;
using slib::Rewrite;
using slib::trim_blanks_and_quotes;

/* The line as the C string functions see it: up to its first NUL byte. */
SLIB_HIDDEN std::string_view c_text(std::string_view line) noexcept;
SLIB_HIDDEN bool is_comment(std::string_view line) noexcept;

/* A key=value line split at its first "=": the key text as it stands and the
 * rest of the line after the "=". False for comments and lines without "=". */
struct KeyLine {
    std::string_view raw_key;
    std::string_view rest;
};
SLIB_HIDDEN bool split_key_line(std::string_view line, KeyLine &out) noexcept;
SLIB_HIDDEN bool line_has_key(std::string_view line, std::string_view key) noexcept;

/* A caller's entry format: plain text with exactly two "%s" (and "%%"),
 * ending in a line feed. Anything else is refused; slib::format_entry expands it. */
SLIB_HIDDEN bool entry_format_valid(const char *format) noexcept;

SLIB_HIDDEN bool write_all(FILE *out, std::string_view bytes) noexcept;

/* Creates a file that does not exist yet with content, durably; owner and mode
 * as a plain create would give (effective ids, 0666 less the umask). */
SLIB_HIDDEN int create_with(const char *path, std::string_view content);

/* The value of key in a key-value file (first match, or last when last is
 * set); lines whose "=" is followed by nothing give no value. 1 found, 0 not
 * found, -1 on error (code set). */
SLIB_HIDDEN int read_key_value(const char *path, std::string_view key, bool last, std::string &value);

/* Remembers whether the last line written lacks its line feed, so that an
 * entry appended after it starts on a line of its own. */
class SLIB_HIDDEN LineEnd {
public:
    void saw(std::string_view line) noexcept { open_ = !line.empty() && line.back() != '\n'; }
    int close(Rewrite &rewrite) { return open_ ? (open_ = false, rewrite.write("\n")) : 0; }

private:
    bool open_ = false;
};

/* The first length bytes of line, up to a NUL; empty for NULL or length < 0. */
SLIB_HIDDEN std::string_view bounded_text(const char *line, int length) noexcept;
SLIB_HIDDEN bool is_section_header(std::string_view line) noexcept;
SLIB_HIDDEN bool is_header_of(std::string_view line, std::string_view section) noexcept;
/* A section body line: key and value trimmed around its first "=". */
SLIB_HIDDEN bool split_body_line(std::string_view line, std::string &key, std::string &value);

/* Index (from 0) of the first, or with SLIB_LINE_LAST the last, line that
 * matches; 1 found, 0 none, -1 on a read error (0x0A00). */
SLIB_HIDDEN int find_matching_line(FILE *in, const char *pattern, int flags, long &index);

/* Rewrites path with the line numbered index (from 0) replaced by text, or
 * dropped when text is NULL (LineEdit::Replace), or with text inserted before
 * that line, at the end when the file is shorter (LineEdit::InsertBefore). */
enum class LineEdit { Replace, InsertBefore };
SLIB_HIDDEN int edit_line_at(const char *path, long index, const char *text, LineEdit edit);

/* Key and value texts that cannot break the file's line structure, with a key that reads back
 * as itself (not blank-edged, quoted or commented out). */
SLIB_HIDDEN bool entry_text_valid(std::string_view key, std::string_view value) noexcept;
/* A text that goes into a file as one line (NULL, for no line, included): no CR or LF. */
SLIB_HIDDEN bool line_text_valid(const char *text) noexcept;
/* Every entry of the hash passes entry_text_valid (empty keys, never written, aside). */
SLIB_HIDDEN bool hash_entries_valid(const SLIBSTRHASH *hash) noexcept;

/* Opens path for reading; NULL with 0x0900 set when it cannot be opened. */
SLIB_HIDDEN File open_for_reading(const char *path);

/* Fills *out from the lines of path with read(in, out): the count, or -1. A
 * record allocated here because *out was NULL is freed again on failure. */
template <class Record, class Read>
int read_file_into(const char *path, Record **out, Record *(*alloc)(int), void (*release)(Record *),
                   Read &&read) noexcept
{
    return SLIB_NO_THROW(-1, [&] {
        File in = open_for_reading(path);
        if (!in)
            return -1;
        const bool allocated = *out == nullptr;
        if (allocated && (*out = alloc(0)) == nullptr)
            return -1;
        const int count = read(in.get(), out);
        if (count < 0 && allocated) {
            release(*out);
            *out = nullptr;
        }
        return count;
    });
}

/* Runs body(rewrite) on a rewrite of path opened for it. */
template <class Body> int with_rewrite(const char *path, Body &&body) noexcept
{
    return SLIB_NO_THROW(-1, [&] {
        Rewrite rewrite;
        if (rewrite.open(path) != 0)
            return -1;
        return body(rewrite);
    });
}

/* Opens path for reading, refusing a directory (0x0900); fstat failure 0x2700. */

} // namespace slib::conf

#endif
