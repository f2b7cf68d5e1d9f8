/*
 * Fills a line format: the first %s becomes first and every later %s becomes second. "%%" gives
 * "%", another letter after % gives that letter, and a trailing % is kept. For example, "%s=%s\n"
 * with "a" and "b" gives "a=b\n".
 */
#include <sdk/internal/format_entry.h>

namespace slib {

std::string format_entry(std::string_view format, std::string_view first, std::string_view second)
{
    std::string text;
    text.reserve(format.size() + first.size() + second.size());
    int argument = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            text += format[i];
            continue;
        }
        ++i;
        if (format[i] == 's')
            text += argument++ == 0 ? first : second;
        else
            text += format[i];
    }
    return text;
}

} // namespace slib
