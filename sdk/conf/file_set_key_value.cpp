/*
 * Sets one key in a key=value file. The first line carrying the key is rewritten in the given
 * format, later duplicates are dropped, and a missing key is appended at the end. A missing file
 * is created holding just that entry.
 */
#include <cerrno>

#include <sdk/conf.h>

#include "conf_internal.h"

using namespace slib::conf;

namespace {

int replace_key(Rewrite &rewrite, std::string_view key, std::string_view value, const char *format)
{
    LineReader reader(rewrite.in());
    LineEnd end;
    std::string_view line;
    bool replaced = false;
    while (reader.next(line)) {
        if (!line_has_key(line, key)) {
            end.saw(line);
            if (rewrite.write(line) != 0)
                return -1;
            continue;
        }
        // Later lines with the same key are dropped, so the key appears only once.
        if (replaced)
            continue;
        KeyLine parts;
        split_key_line(line, parts);
        // The key keeps its spelling from the line, blanks and quotes included, so only the value
        // changes.
        std::string entry = format_entry(format, parts.raw_key, value);
        end.saw(entry);
        if (rewrite.write(entry) != 0)
            return -1;
        replaced = true;
    }
    if (reader.failed()) {
        SLIB_ERR(ERR_WRITE_FAILED);
        return -1;
    }
    if (!replaced && (end.close(rewrite) != 0 || rewrite.write(format_entry(format, key, value)) != 0))
        return -1;
    return rewrite.commit();
}

} // namespace

extern "C" int SLIBFileSetKeyValue(const char *path, const char *key, const char *value, const char *format)
{
    // A null format falls back to the library's default key=value format.
    if (format == nullptr)
        format = SLIB_KEY_VALUE_FORMAT;
    if (path == nullptr || key == nullptr || value == nullptr || !entry_format_valid(format) ||
        !entry_text_valid(key, value)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        Rewrite rewrite;
        if (rewrite.open(path) != 0) {
            if (rewrite.open_errno() != ENOENT)
                return -1;
            return create_with(path, format_entry(format, key, value)) == 0 ? 1 : -1;
        }
        return replace_key(rewrite, key, value, format) == 0 ? 1 : -1;
    });
}
