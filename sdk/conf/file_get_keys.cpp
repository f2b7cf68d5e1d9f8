/*
 * Reads the key/value pairs split at a caller's separator into a hash: every pair, or only the
 * keys named in wanted. Comment lines are skipped and keys and values are trimmed. With a wanted
 * list, each key is taken at its first occurrence and reading stops once all have been found.
 * Returns the hash's entry count.
 */
#include <algorithm>
#include <vector>

#include <sdk/conf.h>

#include "conf_internal.h"

using namespace slib::conf;

namespace {

/* Key and value around the first separator, skipping empty leading pieces. */
bool split_at(std::string_view line, std::string_view separator, std::string &key, std::string &value)
{
    size_t start = 0;
    size_t at = line.find(separator);
    // Separators at the very start are skipped, so with "=" the line "==a=b" gives key "a" and
    // value "b".
    while (at == start) {
        start += separator.size();
        at = line.find(separator, start);
    }
    if (at == std::string_view::npos)
        return false;
    key.assign(trim_blanks_and_quotes(line.substr(start, at - start)));
    value.assign(trim_blanks_and_quotes(line.substr(at + separator.size())));
    // A key that trims to nothing counts as an unsplit line, and the caller skips it.
    return !key.empty();
}

std::vector<std::string_view> wanted_keys(const SLIBSTRLIST *wanted)
{
    std::vector<std::string_view> keys;
    // Empty and null items in wanted are dropped. If every item is empty, no line is read and only
    // the hash's existing count is returned.
    for (uint32_t i = 0; wanted != nullptr && i < wanted->count; ++i) {
        const char *item = SLIBSzListGet(wanted, static_cast<int>(i));
        if (item != nullptr && *item != '\0')
            keys.emplace_back(item);
    }
    return keys;
}

int read_keys(FILE *in, const SLIBSTRLIST *wanted, SLIBSTRHASH **out, std::string_view separator)
{
    std::vector<std::string_view> still_wanted = wanted_keys(wanted);
    LineReader reader(in);
    std::string_view line;
    std::string key;
    std::string value;
    while ((wanted == nullptr || !still_wanted.empty()) && reader.next(line)) {
        line = c_text(line);
        if (is_comment(line) || !split_at(line, separator, key, value))
            continue;
        if (wanted != nullptr) {
            auto it = std::find(still_wanted.begin(), still_wanted.end(), key);
            if (it == still_wanted.end())
                continue;
            still_wanted.erase(it);
        }
        if (SLIBSzHashSetValue(out, key.c_str(), value.c_str()) < 0)
            return -1;
    }
    return reader.finish(static_cast<int>((*out)->used));
}

} // namespace

extern "C" int SLIBFileGetKeys(const char *path, SLIBSTRLIST *wanted, SLIBSTRHASH **out, const char *separator)
{
    if (path == nullptr || out == nullptr || separator == nullptr || *separator == '\0') {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return read_file_into(path, out, SLIBSzHashAlloc, SLIBSzHashFree, [&](FILE *in, SLIBSTRHASH **hash) {
        return read_keys(in, wanted, hash, separator);
    });
}
