/*
 * Looks up one key in a key=value text file. read_setting reads the file line by line with getline
 * and stops at the first line that match_line accepts. trimmed strips whitespace and one pair of
 * enclosing double quotes from the text on each side of the '='.
 */
#include <cstdio>
#include <cstdlib>

#include <sdk/error.h>

#include "pwhash_internal.h"

namespace slib::pwhash {

namespace {

// Strips tabs, newlines, carriage returns and spaces, then one pair of surrounding double quotes;
// text made only of whitespace becomes empty. Example: ' "utf8" \n' gives utf8.
std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view space = "\t\n\r ";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    text = text.substr(first, text.find_last_not_of(space) - first + 1);
    // size >= 2 stops a lone '"' from counting as both the opening and the closing quote.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

/* getline's buffer, freed on every path. */
struct LineBuffer {
    LineBuffer() = default;
    LineBuffer(const LineBuffer &) = delete;
    LineBuffer &operator=(const LineBuffer &) = delete;
    ~LineBuffer() { std::free(data); }
    char *data = nullptr;
    size_t capacity = 0;
};

/* 1 with the value when line is "key=value" with a value, 0 otherwise. */
int match_line(std::string_view line, std::string_view key, std::string &value)
{
    // Anything after an embedded NUL in the line is ignored.
    line = line.substr(0, line.find('\0'));
    // A comment mark counts only in the first column, so an indented "#" line is still parsed and
    // simply yields a key starting with '#'.
    if (line.empty() || line.front() == '#' || line.front() == ';')
        return 0;
    const size_t equal = line.find('=');
    // The first '=' splits the key from the value, so the value may itself contain '='.
    if (equal == std::string_view::npos || trimmed(line.substr(0, equal)) != key)
        return 0;
    const std::string_view text = trimmed(line.substr(equal + 1));
    // "key=" with no value does not match, and the search goes on to later lines.
    if (text.empty())
        return 0;
    value.assign(text);
    return 1;
}

} // namespace

int read_setting(const char *path, std::string_view key, std::string &value)
{
    // The "e" mode flag opens the stream with O_CLOEXEC under glibc.
    const File in(std::fopen(path, "re"));
    if (!in) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    LineBuffer line;
    int found = 0;
    ssize_t length;
    // getline grows line.data as needed, and LineBuffer frees it on return.
    while (found == 0 && (length = getline(&line.data, &line.capacity, in.get())) >= 0)
        found = match_line(std::string_view(line.data, static_cast<size_t>(length)), key, value);
    // Reaching the end of the file without a match gives 0; only a stream error gives -1.
    if (found == 0 && std::ferror(in.get())) {
        SLIB_ERR(ERR_READ_FAILED);
        return -1;
    }
    return found;
}

} // namespace slib::pwhash
