/*
 * Accepts a name only if it uses ASCII letters, digits, space, '-', '.', '_' or bytes of 0x80 and
 * up, does not start with '-' or a space, does not end with a space, and has 1 to max_chars UTF-8
 * characters.
 */
#include <sdk/unicode.h>

#include "accounts_internal.h"

namespace slib::accounts {

namespace {

bool allowed_byte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || c >= 0x80 || c == ' ' || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
           (c >= 'A' && c <= 'Z') || c == '_';
}

} // namespace

bool name_keeps_rules(const char *name, int max_chars)
{
    if (name == nullptr || *name == '\0' || *name == '-' || *name == ' ')
        return false;
    const char *p = name;
    for (; *p != '\0'; ++p) {
        if (!allowed_byte(static_cast<unsigned char>(*p)))
            return false;
    }
    // The name has at least one byte here, so p[-1] is its last byte.
    if (p[-1] == ' ')
        return false;
    const int chars = SLIBUnicodeUTF8StrCountChar(name);
    return chars > 0 && chars <= max_chars;
}

} // namespace slib::accounts
