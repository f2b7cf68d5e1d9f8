/*
 * A user name is accepted only when it is non-empty and does not start with '-' or a space or end
 * with a space. It also must not be "." or "..", may use only ASCII letters, digits, space, '-',
 * '.', '_' or bytes from 0x80 up, and must count 1 to KIVO_USER_NAME_MAX characters.
 */
#include <cstring>

#include <sdk/unicode.h>
#include <sdk/user.h>

namespace {

bool allowed_byte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '.' || c == '_' || c >= 0x80;
}

} // namespace

extern "C" int KIVOUserNameIsValid(const char *name)
{
    if (name == nullptr || *name == '\0' || *name == '-' || *name == ' ')
        return 0;
    // "." and ".." would make the home folder a folder above the homes.
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return 0;
    const size_t length = std::strlen(name);
    // length is at least 1 here, because an empty name returned above.
    if (name[length - 1] == ' ')
        return 0;
    for (size_t i = 0; i < length; ++i) {
        if (!allowed_byte(static_cast<unsigned char>(name[i])))
            return 0;
    }
    // The limit counts UTF-8 characters, not bytes: "é" is two bytes but one character.
    const int characters = SLIBUnicodeUTF8StrCountChar(name);
    return characters > 0 && characters <= KIVO_USER_NAME_MAX ? 1 : 0;
}
