/*
 * Parses an MTU text that holds only decimal digits into a positive int.
 */
#include <charconv>
#include <cstring>

#include "net_internal.h"

namespace slib::net {

bool parse_mtu(const char *text, int &mtu) noexcept
{
    size_t length = std::strlen(text);
    // This rejects signs, blanks and trailing text. Examples: "1500" gives 1500, "0" fails at
    // value < 1, and a value beyond int fails through from_chars.
    if (length == 0 || std::strspn(text, "0123456789") != length)
        return false;
    int value = 0;
    auto [end, ec] = std::from_chars(text, text + length, value);
    if (ec != std::errc() || end != text + length || value < 1)
        return false;
    mtu = value;
    return true;
}

}  // namespace slib::net
