// The reading rules of key-value and section files, restated for the harnesses' models: a line's
// key is the trimmed text before its first "=" (comments "#", ";" have none), a value is trimmed
// too, and trimming also drops one pair of surrounding double quotes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace storalis::fuzz {

inline std::string trimmed(const std::string &text)
{
    const char *space = "\t\n\r ";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return "";
    std::string out = text.substr(first, text.find_last_not_of(space) - first + 1);
    if (out.size() >= 2 && out.front() == '"' && out.back() == '"')
        out = out.substr(1, out.size() - 2);
    return out;
}

// A key that reads back as written: its own trimmed form, no "=", CR or LF, no comment mark.
inline bool plain_key(const std::string &key)
{
    return !key.empty() && trimmed(key) == key && key.find_first_of("=\r\n") == std::string::npos &&
           key[0] != '#' && key[0] != ';';
}

// Lines of a text, each with its line feed (the last one perhaps without).
inline std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, next - at));
        at = next;
    }
    return lines;
}

// The key of a key-value line (perhaps empty); none for comments and lines without "=".
inline std::optional<std::string> key_of(const std::string &line)
{
    const std::string text = line.substr(0, line.find('\0'));
    const size_t equal = text.find('=');
    if (text.empty() || text[0] == '#' || text[0] == ';' || equal == std::string::npos)
        return std::nullopt;
    return trimmed(text.substr(0, equal));
}

}  // namespace storalis::fuzz
