#include <cstring>
#include <functional>
#include <string_view>

#include <sdk/error.h>
#include <sdk/strutil.h>

namespace {

constexpr std::string_view white_space = "\t\n\r ";

std::string_view trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(white_space);
    if (first == text.npos)
        return text.substr(text.size());
    text = text.substr(first, text.find_last_not_of(white_space) - first + 1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

} // namespace

extern "C" int SLIBStrTrimSpace(char *text, char *out)
{
    if (!text) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const size_t length = strlen(text);
    std::less<const char *> before;
    // Writing forward into a target that starts inside the text would overrun what is still unread.
    if (before(text, out) && !before(text + length, out)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    char *target = out ? out : text;
    const std::string_view result = trimmed({text, length});
    memmove(target, result.data(), result.size());
    target[result.size()] = '\0';
    return static_cast<int>(result.size());
}
