/*
 * Reads the value of a key from a key=value file. It takes the first line with the key or, with
 * last set, the final line with that key that has a value.
 */
#include "conf_internal.h"

namespace slib::conf {

namespace {

/* The text after the first "=" up to the line feed; nothing there: no value. */
bool value_of(std::string_view line, std::string_view &value)
{
    KeyLine parts;
    split_key_line(line, parts);
    std::string_view rest = parts.rest;
    if (!rest.empty() && rest.back() == '\n')
        rest.remove_suffix(1);
    // An empty value leaves an earlier found value in place: with last set, "k=1" followed by "k="
    // yields 1.
    if (rest.empty())
        return false;
    value = trim_blanks_and_quotes(rest);
    return true;
}

} // namespace

int read_key_value(const char *path, std::string_view key, bool last, std::string &value)
{
    const File in = open_for_reading(path);
    if (!in)
        return -1;
    LineReader reader(in.get());
    std::string_view line;
    int found = 0;
    while (reader.next(line)) {
        if (!line_has_key(line, key))
            continue;
        std::string_view text;
        if (value_of(line, text)) {
            value.assign(text);
            found = 1;
        }
        if (!last)
            break;
    }
    return reader.finish(found);
}

} // namespace slib::conf
