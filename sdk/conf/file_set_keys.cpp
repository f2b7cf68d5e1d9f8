/*
 * Applies a batch of key edits to a key=value file in one rewrite. Keys found in remove are
 * deleted, keys in set replace their lines, and keys of set that no line carried are appended; an
 * absent file is created with mode 0644. Both caller hashes are consumed as keys are handled, so
 * each key of a hash is used on at most one line, the first that carries it. The return is the
 * total number of edits.
 */
#include <cerrno>
#include <unistd.h>
#include <vector>

#include <sdk/conf.h>

#include "conf_internal.h"

using namespace slib::conf;

namespace {

struct KeyEdit {
    SLIBSTRHASH *set;
    SLIBSTRHASH *remove;
    const char *format;
    int count = 0;
};

/* Removes, replaces or copies one line. */
int edit_line(Rewrite &rewrite, std::string_view line, KeyEdit &edit, LineEnd &end)
{
    std::string_view text = trim_blanks_and_quotes(c_text(line));
    KeyLine parts;
    if (text.empty() || is_comment(text) || !split_key_line(line, parts)) {
        end.saw(line);
        return rewrite.write(line);
    }
    std::string key(trim_blanks_and_quotes(parts.raw_key));
    if (key.empty()) {
        end.saw(line);
        return rewrite.write(line);
    }
    // remove is checked first. A key in both hashes has its first line dropped, and its set value
    // then lands on a later line with that key or is appended at the end.
    if (edit.remove != nullptr && SzSLIBSzHashGetValue(edit.remove, key.c_str()) != nullptr) {
        SzSLIBSzHashRemoveKey(edit.remove, key.c_str());
        ++edit.count;
        return 0;
    }
    const char *value = SzSLIBSzHashGetValue(edit.set, key.c_str());
    if (value == nullptr) {
        end.saw(line);
        return rewrite.write(line);
    }
    // The written key is the trimmed one, so blanks or quotes around the old key are not kept.
    std::string entry = format_entry(edit.format, key, value);
    SzSLIBSzHashRemoveKey(edit.set, key.c_str());
    ++edit.count;
    end.saw(entry);
    return rewrite.write(entry);
}

/* Appends the keys no line carried, in slot order, and consumes them. */
int append_rest(Rewrite &rewrite, KeyEdit &edit, LineEnd &end)
{
    // Keys are removed only after the loop, so the slots being walked are not changed while they
    // are read.
    std::vector<std::string> written;
    for (uint32_t i = 0; i < edit.set->slots; ++i) {
        const char *key = SLIBSzHashSlotKey(edit.set, i);
        if (key == nullptr || *key == '\0')
            continue;
        if (end.close(rewrite) != 0 || rewrite.write(format_entry(edit.format, key, SLIBSzHashSlotValue(edit.set, i))) != 0)
            return -1;
        written.emplace_back(key);
        ++edit.count;
    }
    for (const std::string &key : written)
        SzSLIBSzHashRemoveKey(edit.set, key.c_str());
    return 0;
}

int open_or_new(Rewrite &rewrite, const char *path)
{
    if (rewrite.open(path) == 0)
        return 0;
    if (rewrite.open_errno() != ENOENT)
        return -1;
    // A missing file is started with the caller's real ids and mode 0644.
    return rewrite.open_new(path, getuid(), getgid(), 0644);
}

} // namespace

extern "C" int SLIBFileSetKeys(const char *path, SLIBSTRHASH *set, SLIBSTRHASH *remove, const char *format)
{
    if (format == nullptr)
        format = SLIB_KEY_VALUE_FORMAT;
    if (path == nullptr || set == nullptr || !entry_format_valid(format) || !hash_entries_valid(set)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        Rewrite rewrite;
        if (open_or_new(rewrite, path) != 0)
            return -1;
        KeyEdit edit{set, remove, format};
        LineEnd end;
        if (rewrite.in() != nullptr) {
            LineReader reader(rewrite.in());
            std::string_view line;
            while (reader.next(line))
                if (edit_line(rewrite, line, edit, end) != 0)
                    return -1;
            if (reader.failed()) {
                SLIB_ERR(ERR_WRITE_FAILED);
                return -1;
            }
        }
        if (append_rest(rewrite, edit, end) != 0 || rewrite.commit() != 0)
            return -1;
        // The count covers removals, replacements and appends together.
        return edit.count;
    });
}
