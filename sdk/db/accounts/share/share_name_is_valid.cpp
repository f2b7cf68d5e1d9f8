/*
 * Returns 1 for a usable share name and 0 otherwise. A usable name is non-empty and uses only
 * ASCII letters, digits, space, '-', '.', '_' or bytes from 0x80 up. It must not start with '-' or
 * a space, must not end in a space, and may have at most KIVO_SHARE_NAME_MAX UTF-8 characters.
 */
#include <sdk/share.h>
#include <sdk/unicode.h>

namespace {

bool allowed_byte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || c >= 0x80 || c == ' ' || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
           (c >= 'A' && c <= 'Z') || c == '_';
}

} // namespace

extern "C" int KIVOShareNameIsValid(const char *name)
{
    if (name == nullptr || *name == '\0' || *name == '-' || *name == ' ')
        return 0;
    const char *p = name;
    for (; *p != '\0'; ++p) {
        if (!allowed_byte(static_cast<unsigned char>(*p)))
            return 0;
    }
    if (p[-1] == ' ')
        return 0;
    // Bytes from 0x80 up each pass the byte check, so the length limit is counted in characters,
    // not bytes.
    const int chars = SLIBUnicodeUTF8StrCountChar(name);
    return chars > 0 && chars <= KIVO_SHARE_NAME_MAX ? 1 : 0;
}
