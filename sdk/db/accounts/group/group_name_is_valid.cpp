#include <cstring>

#include <sdk/group.h>
#include <sdk/internal/toolkit.h>
#include <sdk/unicode.h>

namespace {

bool allowed_byte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || c >= 0x80 || c == ' ' || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
           (c >= 'A' && c <= 'Z') || c == '_';
}

} // namespace

extern "C" int KIVOGroupNameIsValid(const char *name)
{
    if (name == nullptr || *name == '\0' || *name == '-' || *name == ' ')
        return 0;
    const size_t length = std::strlen(name);
    if (name[length - 1] == ' ')
        return 0;
    for (size_t i = 0; i < length; ++i)
        if (!allowed_byte(static_cast<unsigned char>(name[i])))
            return 0;
    const int characters = SLIBUnicodeUTF8StrCountChar(name);
    return characters > 0 && characters <= KIVO_GROUP_NAME_MAX ? 1 : 0;
}
