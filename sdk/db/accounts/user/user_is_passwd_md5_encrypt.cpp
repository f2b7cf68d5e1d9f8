/*
 * Returns 1 when the text contains "$1$" followed by at least ten more bytes, else 0.
 */
#include <cstring>

#include <sdk/user.h>

extern "C" int KIVOUserIsPasswdMD5Encrypt(const char *text)
{
    if (text == nullptr)
        return 0;
    const char *at = std::strstr(text, "$1$");
    return at != nullptr && std::strlen(at) > 12 ? 1 : 0;
}
