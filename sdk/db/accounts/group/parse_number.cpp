/*
 * Reads the decimal number at the start of a field as atoi does. Leading whitespace and one sign
 * are skipped, digits are read up to the first other byte, and the rest is ignored. Unlike atoi,
 * it returns false on overflow and leaves value untouched. "  -12abc" gives -12, while "" and
 * "abc" give 0 with true.
 */
#include <limits>

#include "group_internal.h"

namespace slib::accounts::group {

bool parse_number(std::string_view field, int &value)
{
    size_t at = 0;
    while (at < field.size() && (field[at] == ' ' || (field[at] >= '\t' && field[at] <= '\r')))
        ++at;
    const bool negative = at < field.size() && field[at] == '-';
    if (at < field.size() && (field[at] == '-' || field[at] == '+'))
        ++at;
    long long number = 0;
    for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at) {
        number = number * 10 + (field[at] - '0');
        // The limit of INT_MAX + 1 lets "-2147483648" through.
        if (number > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    // "2147483648" passes the loop but fails here once its sign is applied.
    number = negative ? -number : number;
    if (number > std::numeric_limits<int>::max() || number < std::numeric_limits<int>::min())
        return false;
    value = static_cast<int>(number);
    return true;
}

} // namespace slib::accounts::group
