/*
 * Parses decimal text to an int, clamping out-of-range values: "99999999999" gives INT_MAX.
 */
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "backup_internal.h"

namespace slib::backup {

int stored_int(const char *text) noexcept
{
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN)
        return value < 0 ? INT_MIN : INT_MAX;
    return static_cast<int>(value);
}

} // namespace slib::backup
