/*
 * Upper-cases a UTF-8 name into key through a size-byte buffer. A negative result, or one of size
 * or more, returns false and leaves key unchanged.
 */
#include <vector>

#include <sdk/unicode.h>

#include "group_internal.h"

namespace slib::accounts::group {

bool upper_key(const char *name, std::string &key, int size)
{
    std::vector<char> buf(static_cast<size_t>(size));
    const int length = SLIBUnicodeUTF8StrUpper(name, buf.data(), size);
    if (length < 0 || length >= size)
        return false;
    key.assign(buf.data(), static_cast<size_t>(length));
    return true;
}

} // namespace slib::accounts::group
