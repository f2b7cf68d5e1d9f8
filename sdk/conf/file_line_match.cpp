/*
 * Tests a line against a pattern as a prefix, as a suffix before the line feed, or anywhere in the
 * line, and skips comment lines. SLIB_LINE_NOCASE compares upper-cased copies of both. Bad
 * arguments and a failed conversion give 0.
 */
#include <string>

#include <sdk/conf.h>
#include <sdk/unicode.h>

#include "conf_internal.h"

namespace {

bool upper_case(const char *text, std::string &out)
{
    // The first call gives the length. The second fills a buffer one byte longer, for the NUL, and
    // must report the same length.
    int length = SLIBUnicodeUTF8StrUpper(text, nullptr, 0);
    if (length < 0)
        return false;
    out.assign(static_cast<size_t>(length) + 1, '\0');
    if (SLIBUnicodeUTF8StrUpper(text, out.data(), length + 1) != length)
        return false;
    out.resize(static_cast<size_t>(length));
    return true;
}

bool matches(std::string_view line, std::string_view pattern, int flags)
{
    // SLIB_LINE_PREFIX wins over SLIB_LINE_SUFFIX. The prefix test sees the raw line, while the
    // suffix test ignores everything from the first line feed on.
    if (flags & SLIB_LINE_PREFIX)
        return line.starts_with(pattern);
    if (flags & SLIB_LINE_SUFFIX) {
        std::string_view text = line.substr(0, line.find('\n'));
        return text.ends_with(pattern);
    }
    return line.find(pattern) != std::string_view::npos;
}

} // namespace

extern "C" int SLIBFileLineMatch(const char *line, const char *pattern, int flags)
{
    if (line == nullptr || pattern == nullptr || flags < 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return 0;
    }
    if (slib::conf::is_comment(line))
        return 0;
    if (!(flags & SLIB_LINE_NOCASE))
        return matches(line, pattern, flags) ? 1 : 0;
    int result = SLIB_NO_THROW(-1, [&] {
        std::string upper_line;
        std::string upper_pattern;
        if (!upper_case(line, upper_line) || !upper_case(pattern, upper_pattern))
            return 0;
        return matches(upper_line, upper_pattern, flags) ? 1 : 0;
    });
    return result < 0 ? 0 : result;
}
