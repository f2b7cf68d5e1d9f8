/*
 * Text helpers for group keys and record fields. They upper-case names into bounded keys, cut
 * stored keys at their NUL and format gid keys. They also read numbers as atoi does but reject
 * overflow, and spot bytes that would break a field of the files.
 */
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include <sdk/unicode.h>

#include "group_internal.h"

namespace slib::accounts::group {

bool upper_key(const char *name, std::string &key, int size)
{
    std::vector<char> buf(static_cast<size_t>(size));
    const int length = SLIBUnicodeUTF8StrUpper(name, buf.data(), size);
    // A length equal to size leaves no room for the NUL, so it counts as not fitting; with size
    // 129, a 128-byte upper case is the longest accepted.
    if (length < 0 || length >= size)
        return false;
    key.assign(buf.data(), static_cast<size_t>(length));
    return true;
}

std::string key_text(const char *key, int length)
{
    std::string_view text(key, static_cast<size_t>(length));
    // With no NUL, find gives npos and substr keeps all length bytes.
    return std::string(text.substr(0, text.find('\0')));
}

std::string gid_key(int gid)
{
    char buf[16];
    // The gid is zero-padded to six digits, so gid 42 becomes "000042"; gids with more digits
    // simply come out longer.
    std::snprintf(buf, sizeof buf, "%06d", gid);
    return buf;
}

bool parse_number(std::string_view field, int &value)
{
    size_t at = 0;
    // The whitespace skipped is a space and '\t' through '\r', the set isspace uses in the C
    // locale.
    while (at < field.size() && (field[at] == ' ' || (field[at] >= '\t' && field[at] <= '\r')))
        ++at;
    const bool negative = at < field.size() && field[at] == '-';
    if (at < field.size() && (field[at] == '-' || field[at] == '+'))
        ++at;
    long long number = 0;
    for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at) {
        number = number * 10 + (field[at] - '0');
        // The bound is INT_MAX + 1 so that "-2147483648" still parses. One more digit fails at
        // once, before long long could overflow.
        if (number > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    number = negative ? -number : number;
    if (number > std::numeric_limits<int>::max() || number < std::numeric_limits<int>::min())
        return false;
    value = static_cast<int>(number);
    return true;
}

bool breaks_field(std::string_view text, std::string_view extra)
{
    // CR and LF break any field. extra adds the separators of the field being checked, such as ':'
    // or ','.
    return text.find_first_of("\n\r") != std::string_view::npos ||
           (!extra.empty() && text.find_first_of(extra) != std::string_view::npos);
}

} // namespace slib::accounts::group
