/*
 * True when text is non-null and holds a carriage return or line feed.
 */
#include <cstring>

#include "share_internal.h"

namespace slib::share {

bool breaks_line(const char *text)
{
    return text != nullptr && std::strpbrk(text, "\r\n") != nullptr;
}

} // namespace slib::share
