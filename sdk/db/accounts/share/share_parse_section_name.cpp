#include <cstring>

#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int KIVOShareParseSectionName(const char *line, char *buf, int size)
{
    if (line == nullptr || buf == nullptr || size <= 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *open = std::strchr(line, '[');
    const char *start = open != nullptr ? open + 1 : line;
    const size_t len = strnlen(start, static_cast<size_t>(size) - 1);
    std::memcpy(buf, start, len);
    buf[len] = '\0';
    if (char *close = std::strrchr(buf, ']'))
        *close = '\0';
    return 0;
}
